#include "runtime/iThread.h"

#include "runtime/RuntimeLibrary.h"

iThread::~iThread() {
    if (const zu::runtime::RuntimeFunctions *runtime = zu::runtime::boundRuntime())
        runtime->threadBaseDestruct(this);
}
