/*
 * Gives the simulator tests their shared tools: polling, an observer that records what it is told,
 * registration tied to an object's lifetime, and capture of standard error. An observer is called
 * through its table; the thunk turns that into a member call, and the record is kept under a mutex
 * so that tests can read it from another thread. A registered list must stay in place until it is
 * unregistered.
 */
#include "SimTestSupport.h"

#include <fcntl.h>
#include <fstream>
#include <sstream>

#ifdef _WIN32
#include <io.h>
#define dup _dup
#define dup2 _dup2
#define close _close
#define open _open
#else
#include <unistd.h>
#endif

namespace simtest {

bool waitUntil(const std::function<bool()> &condition, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The condition is tested before the clock, so one that already holds succeeds even with a
    // zero limit.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

const vorn::ObserverTable RecordingObserver::table_ = {&RecordingObserver::notifyThunk};

RecordingObserver::RecordingObserver() : vorn::Observer{&table_} {}

void VORN_MEMBER_CALL RecordingObserver::notifyThunk(vorn::Observer *self, vorn::DeviceNode *node) {
    static_cast<RecordingObserver *>(self)->record(node);
}

void RecordingObserver::record(vorn::DeviceNode *node) {
    const uint32_t id = node->numberAttribute(0, nullptr);
    {
        std::lock_guard<std::mutex> guard(mutex_);
        notifications_.push_back({node, id, std::this_thread::get_id()});
    }
    // Runs after the mutex is released: the callback may call ids() or notifications(), which lock
    // the same non-recursive mutex, and it finds this notification already stored.
    if (onNotify)
        onNotify(node);
}

std::vector<Notification> RecordingObserver::notifications() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return notifications_;
}

std::vector<uint32_t> RecordingObserver::ids() const {
    std::vector<uint32_t> ids;
    for (const Notification &n : notifications())
        ids.push_back(n.id);
    return ids;
}

// entries_ points into records_ and list_ into entries_, so a copied object would still refer to
// the old one.
ObserverList::ObserverList(vorn::Observer *insertion, vorn::Observer *removal)
    : records_{{vorn::kObserveInsertions, 1, 0, 0xFFFFFFFFu, insertion},
               {vorn::kObserveRemovals, 1, 0, 0xFFFFFFFFu, removal}},
      entries_{&records_[0], &records_[1]}, list_{0, 2, 2, entries_} {}

ScopedRegistration::ScopedRegistration(vorn::Observer *insertion, vorn::Observer *removal) : list_(insertion, removal) {
    vornGetDeviceTree()->registerObservers(list_.list(), &status_);
    registered_ = status_ >= 0;
}

ScopedRegistration::~ScopedRegistration() { unregister(); }

void ScopedRegistration::unregister() {
    if (registered_)
        vornGetDeviceTree()->unregisterObservers(list_.list(), nullptr);
    // Clearing the flag makes a second call, such as the destructor's after an explicit one, do
    // nothing.
    registered_ = false;
}

std::string deviceJson(uint32_t id, const std::string &members) {
    return "{\"values\": {\"0\": " + std::to_string(id) + "}" + (members.empty() ? "" : ", " + members) + "}";
}

StderrToFile::StderrToFile(std::string path) : path_(std::move(path)) {
    std::fflush(stderr);
    saved_ = dup(2);
    const int file = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(file, 2);
    close(file);
}

StderrToFile::~StderrToFile() {
    // Flushed before descriptor 2 is restored, or buffered text would miss the file.
    std::fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
}

std::string StderrToFile::text() const {
    std::fflush(stderr);
    std::ifstream in(path_, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

TextBuffer::TextBuffer() {
    buffer.data = static_cast<char *>(_memNewUsingCRT(vorn::kTextBufferInitialCapacity, 0, nullptr));
    buffer.capacity = vorn::kTextBufferInitialCapacity;
}

TextBuffer::~TextBuffer() { _memDelete(buffer.data); }

} // namespace simtest
