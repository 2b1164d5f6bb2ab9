// The thread body's table as the runtime calls it: slot 0 the place of the maker's scalar
// deleting destructor, slot 1 the body.
#include "RawTable.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "com/CZUComPtr.h"
#include "expert/ExpertFactory.h"
#include "expert/ChangeNotifier.h"
#include "expert/ZUVORNSysApiExpert.h"
#include "runtime/iThread.h"
#include "vornSim.h"

namespace {

using raw_table::callSlot;

class ProbeBody final : public iThread {
public:
    uint32_t run(uint32_t argument) override {
        ++runs;
        argumentSeen = argument;
        return 0x5EC0DEu;
    }
    ~ProbeBody() = default;

    int runs = 0;
    uint32_t argumentSeen = 0;
};

TEST(ThreadBodyLayout, SlotOneRunsTheBodyWithTheArgument) {
    ProbeBody body;
    EXPECT_EQ(callSlot<uint32_t>(static_cast<iThread *>(&body), 1, uint32_t{7}), 0x5EC0DEu);
    EXPECT_EQ(body.runs, 1);
    EXPECT_EQ(body.argumentSeen, 7u);
}

TEST(ThreadBodyLayout, SlotZeroAnswersTheObjectAndNeitherRunsNorDestroysIt) {
    ProbeBody body;
    iThread *base = &body;
    EXPECT_EQ(callSlot<void *>(base, 0, uint32_t{1}), static_cast<void *>(base));
    EXPECT_EQ(body.runs, 0);
    EXPECT_EQ(callSlot<uint32_t>(base, 1, uint32_t{0}), 0x5EC0DEu) << "the body is still whole";
}

// The module's own body, the expert's change notifier: slot 1 is its worker body, which with no
// sink advised finds nothing to deliver and answers 0; slot 0 answers the base's address and
// leaves it whole, so that the expert still answers and its last release returns every block.
TEST(ThreadBodyLayout, NotifiersSlotsAreTheBodyAndThePlaceholder) {
    vornSimReset();
    const uint32_t blocksBefore = vornSimLiveBlocks();
    {
        zu::com::CZUComPtr<IkxSysExpert> expert;
        ASSERT_EQ(zu::expert::createGatedExpert(expert.put()), S_OK);
        zu::expert::ChangeNotifier notifier(*expert.get(), *static_cast<zu::expert::ZUVORNSysApiExpert *>(expert.get()));
        iThread *body = &notifier;

        EXPECT_EQ(callSlot<void *>(body, 0, uint32_t{1}), static_cast<void *>(body));
        EXPECT_EQ(callSlot<uint32_t>(body, 1, uint32_t{0}), 0u);
        EXPECT_EQ(notifier.advise(nullptr), S_OK) << "the notifier is still whole";

        BSTR name = nullptr;
        EXPECT_EQ(expert->GetShortName(&name), S_OK);
        SysFreeString(name);
    }
    EXPECT_EQ(vornSimLiveBlocks(), blocksBefore);
}

} // namespace
