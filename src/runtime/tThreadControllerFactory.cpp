#include "runtime/tThreadControllerFactory.h"

#include "runtime/RuntimeLibrary.h"

iThreadController *tThreadControllerFactory::create(const tParam &param, int32_t *status) {
    const zu::runtime::RuntimeFunctions *runtime = zu::runtime::binding();
    return runtime != nullptr ? runtime->createThreadController(&param, status) : nullptr;
}

void tThreadControllerFactory::destroy(iThreadController *controller, int32_t *status) {
    if (const zu::runtime::RuntimeFunctions *runtime = zu::runtime::binding())
        runtime->destroyThreadController(controller, status);
}
