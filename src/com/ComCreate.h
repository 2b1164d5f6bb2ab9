// Create-and-take-a-reference for internal callers: the failure is thrown as its status.
#pragma once

#include "com/CZUComObject.h"
#include "com/StatusBoundary.h"

namespace zu::com {

// A new object carrying one reference, which belongs to the caller.
template <class T> CZUComObject<T> *createReferenced() {
    CZUComObject<T> *object = nullptr;
    checkStatus(CZUComObject<T>::Create(&object));
    object->AddRef();
    return object;
}

} // namespace zu::com
