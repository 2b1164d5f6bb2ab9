// Advise's answers and the sink's references: refusal, withdrawal without a worker, replacement,
// and withdrawal or re-advice from inside the sink's own callback.
#include <thread>
#include <utility>

#include "WorkerFixture.h"

namespace worker_test {
namespace {

TEST_F(WorkerTest, WithdrawingWithNoWorkerAnswersOk) {
    EXPECT_EQ(plugPlay_->Advise(nullptr), S_OK); // never advised
    ASSERT_EQ(plugPlay_->Advise(&sink_), S_OK);
    ASSERT_EQ(plugPlay_->Advise(nullptr), S_OK);
    EXPECT_EQ(plugPlay_->Advise(nullptr), S_OK); // withdrawn already
    EXPECT_EQ(sink_.refCount(), 0u);
}

TEST_F(WorkerTest, AdvisedSinkHoldsOneReference) {
    ASSERT_EQ(plugPlay_->Advise(&sink_), S_OK);
    EXPECT_EQ(sink_.refCount(), 1u);
    ASSERT_EQ(plugPlay_->Advise(nullptr), S_OK);
    EXPECT_EQ(sink_.refCount(), 0u);
}

TEST_F(WorkerTest, RefusedWorkerAnswersFailAndKeepsNoSink) {
    vornSimRefuseThreads(1);
    EXPECT_EQ(plugPlay_->Advise(&sink_), E_FAIL);
    EXPECT_EQ(sink_.refCount(), 0u);
    insert(0x50); // nothing is queued for a sink that was refused

    vornSimRefuseThreads(0);
    ASSERT_EQ(plugPlay_->Advise(&otherSink_), S_OK);
    insert(0x51);
    ASSERT_TRUE(otherSink_.waitForChanges(1));
    ASSERT_EQ(plugPlay_->Advise(nullptr), S_OK);
    EXPECT_TRUE(sink_.changes().empty());
    ASSERT_EQ(otherSink_.changes().size(), 1u);
    EXPECT_EQ(otherSink_.changes()[0].name, u"00000051");
}

TEST_F(WorkerTest, ReplacingTheSinkKeepsTheWorkerAndReleasesTheOldSink) {
    ASSERT_EQ(plugPlay_->Advise(&sink_), S_OK);
    insert(0x60);
    ASSERT_TRUE(sink_.waitForChanges(1));

    vornSimRefuseThreads(1); // a replacement must not need a second worker
    EXPECT_EQ(plugPlay_->Advise(&otherSink_), S_OK);
    vornSimRefuseThreads(0);
    EXPECT_TRUE(sink_.waitUntilReleased()) << "the old sink is let go";
    EXPECT_EQ(otherSink_.refCount(), 1u);
    insert(0x61);
    ASSERT_TRUE(otherSink_.waitForChanges(1));
    ASSERT_EQ(plugPlay_->Advise(nullptr), S_OK);

    ASSERT_EQ(sink_.changes().size(), 1u);
    ASSERT_EQ(otherSink_.changes().size(), 1u);
    EXPECT_EQ(otherSink_.changes()[0].name, u"00000061");
    EXPECT_EQ(otherSink_.changes()[0].thread, sink_.changes()[0].thread) << "the same worker";
}

TEST_F(WorkerTest, WithdrawingFromInsideTheCallbackEndsDeliveryAtOnce) {
    Gate release;
    HRESULT withdrawn = E_UNEXPECTED;
    sink_.onChange = [&](IkxSysExpert *expert, const Change &) {
        release.waitOpen(); // lets the test queue more changes behind this one
        zu::com::CZUComPtr<IkxSysExpertPlugPlay> plugPlay;
        if (expert->QueryInterface(IID_IkxSysExpertPlugPlay, plugPlay.putVoid()) == S_OK)
            withdrawn = plugPlay->Advise(nullptr);
    };
    ASSERT_EQ(plugPlay_->Advise(&sink_), S_OK);
    insert(0x70);
    insert(0x71); // queued while the first call is still held
    release.open();
    ASSERT_TRUE(sink_.waitForChanges(1));
    // The worker's own reference goes once the callback has returned.
    EXPECT_TRUE(sink_.waitUntilReleased());
    insert(0x72);

    // The next Advise destroys the finished worker's controller and starts a new one.
    ASSERT_EQ(plugPlay_->Advise(&otherSink_), S_OK);
    insert(0x73);
    ASSERT_TRUE(otherSink_.waitForChanges(1));
    ASSERT_EQ(plugPlay_->Advise(nullptr), S_OK);

    EXPECT_EQ(withdrawn, S_OK);
    ASSERT_EQ(sink_.changes().size(), 1u) << "no call after the withdrawing callback";
    EXPECT_EQ(sink_.changes()[0].name, u"00000070");
    ASSERT_EQ(otherSink_.changes().size(), 1u) << "nothing left over from the withdrawn sink";
    EXPECT_EQ(otherSink_.changes()[0].name, u"00000073");
}

TEST_F(WorkerTest, SinkReplacedFromInsideTheCallbackTakesOverTheNextChange) {
    RecordingSink *const next = &otherSink_;
    bool firstCall = true;
    Gate readvised;
    sink_.onChange = [&](IkxSysExpert *expert, const Change &) {
        if (!std::exchange(firstCall, false))
            return;
        zu::com::CZUComPtr<IkxSysExpertPlugPlay> plugPlay;
        if (expert->QueryInterface(IID_IkxSysExpertPlugPlay, plugPlay.putVoid()) == S_OK) {
            EXPECT_EQ(plugPlay->Advise(nullptr), S_OK); // withdrawn, then advised anew, in one call
            EXPECT_EQ(plugPlay->Advise(next), S_OK);
        }
        readvised.open();
    };
    ASSERT_EQ(plugPlay_->Advise(&sink_), S_OK);
    insert(0x80);
    ASSERT_TRUE(readvised.waitOpen());
    insert(0x81);
    ASSERT_TRUE(otherSink_.waitForChanges(1));
    ASSERT_EQ(plugPlay_->Advise(nullptr), S_OK);

    EXPECT_EQ(sink_.changes().size(), 1u);
    ASSERT_EQ(otherSink_.changes().size(), 1u);
    EXPECT_EQ(otherSink_.changes()[0].name, u"00000081");
}

// A batch of changes is queued while the worker is in the first call; a host thread advises a
// new sink meanwhile. Once that Advise returned the old sink gets no further call: the worker
// reads the state before every call, not once per batch.
TEST_F(WorkerTest, ANewSinkAdvisedMidBatchTakesTheRestOfIt) {
    Gate release;
    sink_.onChange = [&release, firstCall = true](IkxSysExpert *, const Change &) mutable {
        if (std::exchange(firstCall, false))
            release.waitOpen();
    };
    ASSERT_EQ(plugPlay_->Advise(&sink_), S_OK);
    insert(0x90);
    ASSERT_TRUE(sink_.waitForChanges(1));
    insert(0x91);
    insert(0x92);
    insert(0x93);

    ASSERT_EQ(plugPlay_->Advise(&otherSink_), S_OK);
    release.open();
    ASSERT_TRUE(otherSink_.waitForChanges(3));
    ASSERT_EQ(plugPlay_->Advise(nullptr), S_OK);

    EXPECT_EQ(sink_.changes().size(), 1u) << "the replaced sink got only the call in progress";
    std::vector<std::u16string> names;
    for (const Change &change : otherSink_.changes())
        names.push_back(change.name);
    EXPECT_EQ(names, (std::vector<std::u16string>{u"00000091", u"00000092", u"00000093"}));
}

} // namespace
} // namespace worker_test
