// The allocation failure of the foundation: a std::bad_alloc that answers "bad allocation", so that
// every handler of std::bad_alloc sees it and its text is the same whichever C++ runtime built us.
#pragma once

#include <new>

namespace zu::tsq {

class BadAllocation : public std::bad_alloc {
public:
    const char *what() const noexcept override { return "bad allocation"; }
};

} // namespace zu::tsq
