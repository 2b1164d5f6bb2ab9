#include "threads/SimThreadController.h"

#include <cstdio>
#include <cstdlib>

namespace vornsim {
namespace {

std::atomic<uint32_t> liveControllers{0};

} // namespace

SimThreadController::SimThreadController(vorn::ThreadBody *body) : thread_(&SimThreadController::runBody, body) {
    liveControllers.fetch_add(1);
}

// The contract's word: destroy returns after the body has returned. Asked from the body's own
// thread it could never return; a runtime that keeps its word hangs there, so this one stops the
// process at once, which fails whatever test caused it.
SimThreadController::~SimThreadController() {
    if (thread_.get_id() == std::this_thread::get_id()) {
        std::fprintf(stderr, "zuvornu: a thread controller was destroyed from its own body's thread\n");
        std::fflush(stderr);
        std::abort();
    }
    thread_.join();
    liveControllers.fetch_sub(1);
}

uint32_t SimThreadController::live() { return liveControllers.load(); }

void SimThreadController::runBody(vorn::ThreadBody *body) {
    try {
        vorn::runThreadBody(body, 0);
    } catch (...) {
        // A body that throws has ended; nothing may leave the thread.
    }
}

} // namespace vornsim
