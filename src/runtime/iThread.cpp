#include "runtime/iThread.h"

#include "runtime/RuntimeLibrary.h"

void *iThread::scalarDeletingDestructor(uint32_t) { return this; }

iThread::~iThread() {
    if (const zu::runtime::RuntimeFunctions *runtime = zu::runtime::binding())
        runtime->threadBaseDestruct(this);
}
