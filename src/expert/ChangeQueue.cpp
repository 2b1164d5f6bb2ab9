#include "expert/ChangeQueue.h"

#include "brindle/CzuLock.h"

#include <utility>

namespace zu::expert {

ChangeQueue::ChangeQueue() : event_(false, false) {}

bool ChangeQueue::push(const ChangeRecord &record) {
    Brindle::CzuLock guard(lock_);
    const bool wasEmpty = records_.empty();
    records_.push_back(record);
    return wasEmpty;
}

bool ChangeQueue::push(ChangeRecord &&record) {
    Brindle::CzuLock guard(lock_);
    const bool wasEmpty = records_.empty();
    records_.push_back(std::move(record));
    return wasEmpty;
}

std::optional<ChangeRecord> ChangeQueue::popFront() noexcept {
    Brindle::CzuLock guard(lock_);
    if (records_.empty())
        return std::nullopt;
    std::optional<ChangeRecord> front(std::move(records_.front()));
    records_.pop_front();
    return front;
}

bool ChangeQueue::empty() {
    Brindle::CzuLock guard(lock_);
    return records_.empty();
}

void ChangeQueue::clear() noexcept {
    Brindle::CzuLock guard(lock_);
    records_.clear();
}

} // namespace zu::expert
