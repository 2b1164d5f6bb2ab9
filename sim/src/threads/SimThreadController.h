// A thread controller: runs a thread body on a thread of its own.
#pragma once

#include "vorn/ThreadBody.h"
#include "vorn/ThreadController.h"

#include <atomic>
#include <thread>

namespace vornsim {

class SimThreadController final : public vorn::ThreadController {
public:
    // Throws std::system_error when no thread can be started.
    explicit SimThreadController(vorn::ThreadBody *body);
    // Joins: returns after the body has returned. From the body's own thread it is a fault that
    // ends the process.
    ~SimThreadController();
    SimThreadController(const SimThreadController &) = delete;
    SimThreadController &operator=(const SimThreadController &) = delete;

    // The body watches its own flag and decides when to end; the request is only recorded.
    void requestStop(uint32_t) override { stopRequested_.store(true); }
    bool stopRequested() const { return stopRequested_.load(); }

    // Controllers created and not yet destroyed.
    static uint32_t live();

private:
    static void runBody(vorn::ThreadBody *body);

    std::atomic<bool> stopRequested_{false};
    std::thread thread_;
};

} // namespace vornsim
