/*
 * Offers the Windows event calls on top of the handle table. Creating an event puts a shared
 * object in the table; the other calls look the handle up and fail with ERROR_INVALID_HANDLE when
 * it is not there. The table's lock is not held while a thread waits, so others can set or close
 * the event meanwhile.
 */
#include "errors/LastError.h"
#include "sync/EventObject.h"
#include "sync/HandleTable.h"
#include "sync/WaitFaults.h"

#include <new>

using winapi::fail;

extern "C" {

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR) {
    try {
        HANDLE handle = winapi::handles::add(std::make_shared<winapi::EventObject>(manualReset != FALSE, initialState != FALSE));
        SetLastError(ERROR_SUCCESS); // an unnamed event never exists already
        return handle;
    } catch (const std::bad_alloc &) {
        return fail(ERROR_NOT_ENOUGH_MEMORY, static_cast<HANDLE>(nullptr));
    }
}

BOOL SetEvent(HANDLE event) {
    auto object = winapi::handles::find(event);
    if (!object)
        return fail(ERROR_INVALID_HANDLE, FALSE);
    object->set();
    return TRUE;
}

BOOL ResetEvent(HANDLE event) {
    auto object = winapi::handles::find(event);
    if (!object)
        return fail(ERROR_INVALID_HANDLE, FALSE);
    object->reset();
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    auto object = winapi::handles::find(handle);
    // The handle is tested first, so a wait on an unknown handle does not use up an armed fault.
    if (!object || winapi::takeWaitFault())
        return fail(ERROR_INVALID_HANDLE, WAIT_FAILED);
    return object->wait(milliseconds);
}

BOOL CloseHandle(HANDLE handle) {
    return winapi::handles::remove(handle) ? TRUE : fail(ERROR_INVALID_HANDLE, FALSE);
}

} // extern "C"
