#include "SimTestSupport.h"

#include "runtime/iThread.h"
#include "runtime/tThreadControllerFactory.h"

#include <atomic>

namespace {

using simtest::SimTest;
using simtest::waitUntil;

// A body like the module's: it watches a flag of its own and decides when to end.
class FlaggedBody : public iThread {
public:
    uint32_t run(uint32_t argument) override {
        argumentSeen = argument;
        thread = std::this_thread::get_id();
        started = true;
        waitUntil([this] { return !running.load(); });
        std::this_thread::sleep_for(std::chrono::milliseconds(20)); // a body still busy at stop
        returned = true;
        return 0;
    }

    std::atomic<bool> running{true}, started{false}, returned{false};
    std::atomic<uint32_t> argumentSeen{0xFFFFFFFFu};
    std::thread::id thread;
};

tThreadControllerParam paramFor(iThread *body) { return {1, body, 0, 0, 0}; }

TEST_F(SimTest, ControllerRunsTheBodyOnAnotherThreadAndDestroyWaitsForIt) {
    FlaggedBody body;
    const tThreadControllerParam param = paramFor(&body);
    iThreadController *controller = vornCreateThreadController(&param, nullptr);
    ASSERT_NE(controller, nullptr);
    ASSERT_TRUE(waitUntil([&] { return body.started.load(); }));
    EXPECT_NE(body.thread, std::this_thread::get_id());
    EXPECT_EQ(body.argumentSeen.load(), 0u);

    controller->requestStop(0);
    EXPECT_FALSE(body.returned.load()) << "the request alone must not end the body";
    body.running = false;
    vornDestroyThreadController(controller, nullptr);
    EXPECT_TRUE(body.returned.load());
}

TEST_F(SimTest, RefusedOrMalformedRequestsGiveNoController) {
    FlaggedBody body;
    const tThreadControllerParam param = paramFor(&body);
    vornSimRefuseThreads(1);
    int32_t status = 0;
    EXPECT_EQ(vornCreateThreadController(&param, &status), nullptr);
    EXPECT_LT(status, 0);
    vornSimRefuseThreads(0);

    status = 0;
    EXPECT_EQ(vornCreateThreadController(nullptr, &status), nullptr);
    EXPECT_LT(status, 0);
    const tThreadControllerParam noBody = paramFor(nullptr);
    EXPECT_EQ(vornCreateThreadController(&noBody, nullptr), nullptr);
    EXPECT_FALSE(body.started.load());
}

} // namespace
