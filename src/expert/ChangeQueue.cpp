#include "expert/ChangeQueue.h"

#include "brindle/CzuLock.h"

namespace zu::expert {

ChangeQueue::ChangeQueue() : event_(false, false) {}

bool ChangeQueue::push(const ChangeRecord &record) {
    const Brindle::CzuLock guard(lock_);
    return push(guard, record);
}

bool ChangeQueue::push(const Brindle::CzuLock &, const ChangeRecord &record) {
    const bool wasEmpty = records_.empty();
    records_.push_back(record);
    if (held_)
        ++heldCount_;
    noteWhetherEmpty();
    return wasEmpty;
}

void ChangeQueue::takeAll(Records &into) noexcept {
    Brindle::CzuLock guard(lock_);
    if (heldCount_ == 0) {
        into.swap(records_);
    } else {
        // Only the records from before the hold: copying them out may run out of memory, and
        // then they wait for the next turn (at the latest the hold's end, which takes them all).
        const auto ready = records_.begin() + ptrdiff_t(records_.size() - heldCount_);
        try {
            into.assign(records_.begin(), ready);
        } catch (...) {
            into.clear();
            return;
        }
        records_.erase(records_.begin(), ready);
    }
    noteWhetherEmpty();
}

bool ChangeQueue::empty() {
    Brindle::CzuLock guard(lock_);
    return records_.empty();
}

void ChangeQueue::clear() noexcept {
    Brindle::CzuLock guard(lock_);
    records_.clear();
    // A count left over here would make a later dropHeld pop records already gone.
    heldCount_ = 0;
    noteWhetherEmpty();
}

void ChangeQueue::hold() noexcept {
    Brindle::CzuLock guard(lock_);
    held_ = true;
    heldCount_ = 0;
    noteWhetherEmpty();
}

bool ChangeQueue::publishHeld() noexcept {
    Brindle::CzuLock guard(lock_);
    held_ = false;
    heldCount_ = 0;
    noteWhetherEmpty();
    return !records_.empty();
}

bool ChangeQueue::dropHeld() noexcept {
    Brindle::CzuLock guard(lock_);
    // Held records are the newest: with two queued before the hold and three since, three pops
    // leave the first two.
    for (; heldCount_ > 0; --heldCount_)
        records_.pop_back();
    held_ = false;
    noteWhetherEmpty();
    return !records_.empty();
}

} // namespace zu::expert
