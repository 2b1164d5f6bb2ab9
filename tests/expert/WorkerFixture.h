// An expert, started against the simulated runtime's device tree, and the checks that everything
// it took is back when the test is over.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "RecordingSink.h"
#include "com/CZUComPtr.h"
#include "com/LiveObjects.h"
#include "expert/ExpertFactory.h"
#include "support/LiveCounts.h"
#include "vornSim.h"

namespace worker_test {

// A device the reporting rule admits (vendor text), with the given identifier.
inline std::string reportableDevice(uint32_t identifier) {
    return R"({"codes": {"bus": "scsi"}, "values": {"id": )" + std::to_string(identifier) +
           R"(, "product_primary": 1}, "texts": {"vendor_name": "Varnholt"}})";
}

inline std::u16string itemName(uint32_t identifier) {
    char text[9];
    std::snprintf(text, sizeof text, "%.8x", identifier);
    return std::u16string(text, text + 8);
}

// Waits (bounded, only so that a fault cannot hang the run) until the condition holds.
template <class Condition> bool eventually(Condition condition) {
    for (int i = 0; i < 2000 && !condition(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return condition();
}

class WorkerTest : public ::testing::Test {
protected:
    void SetUp() override {
        vornSimReset();
        vornSimWaitIdle();
        atStart_ = LiveCounts::now();
        ASSERT_EQ(zu::expert::createGatedExpert(expert_.put()), S_OK);
        ASSERT_EQ(expert_->Start(), S_OK);
        ASSERT_EQ(expert_->QueryInterface(IID_IkxSysExpertPlugPlay, plugPlay_.putVoid()), S_OK);
    }

    void TearDown() override {
        if (plugPlay_) {
            EXPECT_EQ(plugPlay_->Advise(nullptr), S_OK);
            plugPlay_.reset();
        }
        if (expert_) {
            EXPECT_EQ(expert_->Stop(), S_OK);
            expert_.reset();
        }
        vornSimRefuseThreads(0);
        vornSimReset();
        vornSimWaitIdle();
        for (RecordingSink *sink : {&sink_, &otherSink_}) {
            EXPECT_EQ(sink->refCount(), 0u) << "every reference on a sink goes back";
            EXPECT_EQ(sink->callsWithoutReference(), 0u) << "no sink is called after its release";
            EXPECT_EQ(sink->malformedEnumerators(), 0u) << "each call names exactly one device";
        }
        expectAllBack(atStart_);
    }

    // Inserted and announced to the observers; the change is queued when this returns.
    uint32_t insert(uint32_t identifier) {
        const uint32_t handle = vornSimInsertDevice(reportableDevice(identifier).c_str());
        EXPECT_NE(handle, 0u);
        vornSimWaitIdle();
        return handle;
    }

    void remove(uint32_t handle) {
        EXPECT_EQ(vornSimRemoveDevice(handle), 0);
        vornSimWaitIdle();
    }

    // Declared first, so that they outlive the expert whatever the test does.
    RecordingSink sink_;
    RecordingSink otherSink_;
    zu::com::CZUComPtr<IkxSysExpert> expert_;
    zu::com::CZUComPtr<IkxSysExpertPlugPlay> plugPlay_;

private:
    LiveCounts atStart_;
};

} // namespace worker_test
