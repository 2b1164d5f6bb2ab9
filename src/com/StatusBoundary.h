// Where exceptions become status codes: the one boundary of each interface operation.
#pragma once

#include <new>

#include <winapi.h>

#include "tsq/Exception.h"

namespace zu::com {

// Component code reports a failure by throwing the status itself. Always through here, so that
// the thrown type is HRESULT on every platform (it is `long` on Windows, `int` elsewhere).
[[noreturn]] inline void throwStatus(HRESULT status) { throw status; }

// Throws a failed status; lets a successful one through.
inline HRESULT checkStatus(HRESULT status) {
    if (FAILED(status))
        throwStatus(status);
    return status;
}

// Runs work() (which returns the operation's status) and converts whatever it throws: a thrown
// status as it is, memory exhaustion as E_OUTOFMEMORY, a foundation exception as its negative
// error code (else E_FAIL), anything else as E_FAIL.
template <class Work> HRESULT statusBoundary(Work &&work) noexcept {
    try {
        return work();
    } catch (HRESULT status) {
        return status;
    } catch (const std::bad_alloc &) {
        return E_OUTOFMEMORY;
    } catch (const zu::tsq::exception::Exception &error) {
        const int32_t code = error.errorCode();
        return code < 0 ? HRESULT(code) : E_FAIL;
    } catch (...) {
        return E_FAIL;
    }
}

} // namespace zu::com
