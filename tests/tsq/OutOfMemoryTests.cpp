// Exhausted task memory: "bad allocation", and whatever was being built or changed stays as it was.
#include <gtest/gtest.h>

#ifndef _WIN32

#include <new>
#include <string>

#include "TaskBlocks.h"
#include "support/WideText.h"
#include "tsq/StringBase.h"
#include "tsq/TaskMemory.h"
#include "tsq/osdep/OSException.h"

using tsqtest::TaskMemoryExhausted;
using zu::tsq::AnsiString;
using zu::tsq::WideString;

namespace {

// An exception of another type is not caught here and leaves the helper, which fails the test that
// called it. A missing exception is recorded without stopping, so the remaining operations of that
// test still run.
template <class Operation> void expectBadAllocation(Operation operation) {
    try {
        operation();
        ADD_FAILURE() << "no exception";
    } catch (const std::bad_alloc &e) {
        EXPECT_STREQ(e.what(), "bad allocation");
    }
}

} // namespace

TEST(TaskMemoryExhaustion, AllocatorsThrowBadAllocation) {
    // Allocated before memory runs out, so that taskRealloc has a real block to grow.
    void *block = zu::tsq::taskAlloc(8);
    {
        TaskMemoryExhausted exhausted;
        expectBadAllocation([] { zu::tsq::taskAlloc(1); });
        expectBadAllocation([block] { zu::tsq::taskRealloc(block, 64); });
    }
    // The failed taskRealloc left the block with its owner, so it still has to be freed here, once
    // the guard's scope has ended. Freeing null is allowed.
    zu::tsq::taskFree(block);
    zu::tsq::taskFree(nullptr);
}

TEST(TaskMemoryExhaustion, StringsBeingBuiltLeaveNothingBehind) {
    // Only source adds a task block after this count, because WideText is a standard string with
    // its own allocator. That is the 1 in the final comparison; a higher count would mean that a
    // failed constructor leaked.
    const uint32_t before = tsqtest::liveTaskBlocks();
    const WideString source("text");
    const WideText w = wide("wide");
    {
        TaskMemoryExhausted exhausted;
        expectBadAllocation([] { WideString s("text"); });
        // Even an empty string needs a block for its terminator, so default construction can fail
        // too.
        expectBadAllocation([] { WideString s; });
        expectBadAllocation([&] { WideString s(source); });
        expectBadAllocation([] { AnsiString s("text"); });
        expectBadAllocation([&] { AnsiString s(w.c_str()); });
        expectBadAllocation([] { zu::tsq::osdep::OSException e; });
    }
    EXPECT_EQ(tsqtest::liveTaskBlocks(), before + 1);
}

// A new block has to be obtained before the old one is given up; freeing first would leave the
// strings without text when the allocation throws.
TEST(TaskMemoryExhaustion, FailedChangesKeepThePreviousText) {
    WideString wideText("before");
    AnsiString ansiText("tiny");
    const WideString other("other");
    {
        TaskMemoryExhausted exhausted;
        expectBadAllocation([&] { wideText = "after"; });
        expectBadAllocation([&] { wideText = other; });
        // Sixteen characters do not fit the capacity of 4, so this assign cannot reuse its block
        // and must allocate.
        expectBadAllocation([&] { ansiText.assign("much longer text", 16); });
    }
    EXPECT_EQ(WideText(wideText.c_str(), wideText.size()), wide("before"));
    EXPECT_STREQ(ansiText.c_str(), "tiny");
}

TEST(TaskMemoryExhaustion, CopyingAnExceptionWithoutMemoryThrowsBadAllocation) {
    SetLastError(ERROR_ACCESS_DENIED);
    // Built before the guard, since holding the system text takes task memory. The last check
    // reads that text while memory is still exhausted.
    const zu::tsq::osdep::WinError original;
    TaskMemoryExhausted exhausted;
    expectBadAllocation([&] { zu::tsq::osdep::WinError copy(original); });
    EXPECT_STREQ(original.what(), "Access denied");
}

#endif // _WIN32
