#include "threads/SimThreadController.h"

namespace vornsim {

SimThreadController::SimThreadController(vorn::ThreadBody *body) : thread_(&SimThreadController::runBody, body) {}

SimThreadController::~SimThreadController() {
    if (!thread_.joinable())
        return;
    if (thread_.get_id() == std::this_thread::get_id())
        thread_.detach(); // destroyed by its own body: it cannot wait for itself
    else
        thread_.join();
}

void SimThreadController::runBody(vorn::ThreadBody *body) {
    try {
        vorn::runThreadBody(body, 0);
    } catch (...) {
        // A body that throws has ended; nothing may leave the thread.
    }
}

} // namespace vornsim
