#include "runtime/iDeviceTree.h"

#include "runtime/RuntimeLibrary.h"

iDeviceTree *iDeviceTree::getDeviceTree() {
    const zu::runtime::RuntimeFunctions *runtime = zu::runtime::binding();
    return runtime != nullptr ? runtime->getDeviceTree() : nullptr;
}
