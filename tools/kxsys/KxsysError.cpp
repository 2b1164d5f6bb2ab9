/*
 * Builds the error text for a failed operation and turns failure statuses into exceptions, so
 * callers can chain module calls without testing each result.
 */
#include "KxsysError.h"

#include "com/StatusText.h"

namespace kxsys {

OperationFailed::OperationFailed(std::string operation, HRESULT status, const std::string &detail)
    : std::runtime_error(operation + " failed: " + statusText(status, operation) + (detail.empty() ? "" : ": " + detail)),
      operation_(std::move(operation)), status_(status) {}

HRESULT check(HRESULT status, const char *operation) {
    // FAILED tests only the sign bit, so S_FALSE passes through.
    if (FAILED(status))
        throw OperationFailed(operation, status);
    return status;
}

} // namespace kxsys
