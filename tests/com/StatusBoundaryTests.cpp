/*
 * Checks that statusBoundary turns whatever its work throws into an HRESULT and passes a returned
 * status through unchanged. A table pairs small throwing functions with the expected status, and
 * the last test covers checkStatus, which goes the other way and throws failures as HRESULT
 * values.
 */
#include <new>
#include <stdexcept>

#include <gtest/gtest.h>

#include "com/StatusBoundary.h"
#include "tsq/Exception.h"

using namespace zu::com;

namespace {

// As an HRESULT, 42 would read as success, so a positive code has to become E_FAIL.
class PositiveCodeException : public zu::tsq::exception::Exception {
public:
    int32_t errorCode() const noexcept override { return 42; }
};

struct UnrelatedThing {};

TEST(StatusBoundary, ConvertsEachThrownKindToItsStatus) {
    struct Case {
        const char *name;
        void (*thrower)();
        HRESULT expected;
    } cases[] = {
        {"status", [] { throwStatus(HRESULT(0x80040375)); }, HRESULT(0x80040375)},
        {"bad_alloc", [] { throw std::bad_alloc(); }, E_OUTOFMEMORY},
        {"foundation, negative code", [] { throw zu::tsq::exception::OutOfRange(); }, HRESULT(0x8ABC7007)},
        {"foundation, code -1", [] { throw zu::tsq::exception::Exception(); }, HRESULT(-1)},
        {"foundation, positive code", [] { throw PositiveCodeException(); }, E_FAIL},
        {"standard exception", [] { throw std::runtime_error("x"); }, E_FAIL},
        {"anything else", [] { throw UnrelatedThing{}; }, E_FAIL},
    };
    // The lambda's return of S_OK is not reached, as each thrower throws; it gives the lambda its
    // result type.
    for (const Case &c : cases)
        EXPECT_EQ(statusBoundary([&] {
                      c.thrower();
                      return S_OK;
                  }),
                  c.expected)
            << c.name;
}

TEST(StatusBoundary, PassesTheWorksOwnResultThrough) {
    EXPECT_EQ(statusBoundary([] { return S_FALSE; }), S_FALSE);
    EXPECT_EQ(statusBoundary([] { return E_POINTER; }), E_POINTER);
}

TEST(StatusBoundary, CheckStatusThrowsOnlyFailures) {
    // S_FALSE is not negative and so counts as success: it comes back instead of being thrown.
    EXPECT_EQ(checkStatus(S_FALSE), S_FALSE);
    EXPECT_THROW(checkStatus(E_FAIL), HRESULT);
}

} // namespace
