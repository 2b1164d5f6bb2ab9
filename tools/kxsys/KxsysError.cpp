#include "KxsysError.h"

#include "report/StatusText.h"

namespace kxsys {

OperationFailed::OperationFailed(std::string operation, HRESULT status)
    : std::runtime_error(operation + " failed: " + statusText(status, operation)),
      operation_(std::move(operation)), status_(status) {}

HRESULT check(HRESULT status, const char *operation) {
    if (FAILED(status))
        throw OperationFailed(operation, status);
    return status;
}

} // namespace kxsys
