#include "SimTestSupport.h"

#include <atomic>

namespace {

using simtest::SimTest;
using simtest::waitUntil;

// A body like the module's: it watches a flag of its own and decides when to end. Its table is
// laid out as the module's: slot 0 the destructor's place, which the runtime must never call,
// slot 1 the body.
class FlaggedBody : public vorn::ThreadBody {
public:
    FlaggedBody() : vorn::ThreadBody{&table_} {}

    std::atomic<bool> running{true}, started{false}, returned{false}, destructorCalled{false};
    std::atomic<uint32_t> argumentSeen{0xFFFFFFFFu};
    std::thread::id thread;

private:
    static void *VORN_MEMBER_CALL destructorSlot(vorn::ThreadBody *self, uint32_t) {
        static_cast<FlaggedBody *>(self)->destructorCalled = true;
        return self;
    }
    static uint32_t VORN_MEMBER_CALL runSlot(vorn::ThreadBody *self, uint32_t argument) {
        return static_cast<FlaggedBody *>(self)->run(argument);
    }
    static constexpr vorn::ThreadBodyTable table_ = {&FlaggedBody::destructorSlot, &FlaggedBody::runSlot};

    uint32_t run(uint32_t argument) {
        argumentSeen = argument;
        thread = std::this_thread::get_id();
        started = true;
        waitUntil([this] { return !running.load(); });
        std::this_thread::sleep_for(std::chrono::milliseconds(20)); // a body still busy at stop
        returned = true;
        return 0;
    }
};

vorn::ThreadControllerParam paramFor(vorn::ThreadBody *body) { return {1, body, 0, 0, 0}; }

TEST_F(SimTest, ControllerRunsTheBodyOnAnotherThreadAndDestroyWaitsForIt) {
    FlaggedBody body;
    const vorn::ThreadControllerParam param = paramFor(&body);
    vorn::ThreadController *controller = vornCreateThreadController(&param, nullptr);
    ASSERT_NE(controller, nullptr);
    ASSERT_TRUE(waitUntil([&] { return body.started.load(); }));
    EXPECT_NE(body.thread, std::this_thread::get_id());
    EXPECT_EQ(body.argumentSeen.load(), 0u);

    EXPECT_EQ(vornSimLiveThreadControllers(), 1u);

    controller->requestStop(0);
    EXPECT_FALSE(body.returned.load()) << "the request alone must not end the body";
    body.running = false;
    vornDestroyThreadController(controller, nullptr);
    EXPECT_TRUE(body.returned.load());
    EXPECT_FALSE(body.destructorCalled.load());
    EXPECT_EQ(vornSimLiveThreadControllers(), 0u);
}

// A body that destroys its own controller, as a module that ends on its worker thread might.
class SelfDestroyingBody : public vorn::ThreadBody {
public:
    SelfDestroyingBody() : vorn::ThreadBody{&table_} {}
    std::atomic<vorn::ThreadController *> controller{nullptr};

private:
    static void *VORN_MEMBER_CALL destructorSlot(vorn::ThreadBody *self, uint32_t) { return self; }
    static uint32_t VORN_MEMBER_CALL runSlot(vorn::ThreadBody *self, uint32_t) {
        auto *body = static_cast<SelfDestroyingBody *>(self);
        waitUntil([body] { return body->controller.load() != nullptr; });
        vornDestroyThreadController(body->controller.load(), nullptr);
        return 0;
    }
    static constexpr vorn::ThreadBodyTable table_ = {&SelfDestroyingBody::destructorSlot, &SelfDestroyingBody::runSlot};
};

#if GTEST_HAS_DEATH_TEST && !defined(_WIN32)
// The contract's destroy waits for the body, so from the body's own thread it never returns: the
// simulated runtime makes that a fault the test that causes it cannot miss.
TEST(SimThreadControllerDeathTest, DestroyFromTheBodysOwnThreadEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            SelfDestroyingBody body;
            const vorn::ThreadControllerParam param = paramFor(&body);
            body.controller = vornCreateThreadController(&param, nullptr);
            std::this_thread::sleep_for(std::chrono::seconds(20));
        },
        "destroyed from its own body's thread");
}
#endif

TEST_F(SimTest, RefusedOrMalformedRequestsGiveNoController) {
    FlaggedBody body;
    const vorn::ThreadControllerParam param = paramFor(&body);
    vornSimRefuseThreads(1);
    int32_t status = 0;
    EXPECT_EQ(vornCreateThreadController(&param, &status), nullptr);
    EXPECT_LT(status, 0);
    vornSimRefuseThreads(0);

    status = 0;
    EXPECT_EQ(vornCreateThreadController(nullptr, &status), nullptr);
    EXPECT_LT(status, 0);
    const vorn::ThreadControllerParam noBody = paramFor(nullptr);
    EXPECT_EQ(vornCreateThreadController(&noBody, nullptr), nullptr);
    EXPECT_FALSE(body.started.load());
}

} // namespace
