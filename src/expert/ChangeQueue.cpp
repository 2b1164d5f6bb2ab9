#include "expert/ChangeQueue.h"

#include "brindle/CzuLock.h"

#include <utility>

namespace zu::expert {

ChangeQueue::ChangeQueue() : event_(false, false) {}

bool ChangeQueue::push(ChangeRecord &&record) {
    Brindle::CzuLock guard(lock_);
    const bool wasEmpty = records_.empty();
    records_.push_back(std::move(record));
    noteWhetherEmpty();
    return wasEmpty;
}

void ChangeQueue::takeAll(Records &into) noexcept {
    Brindle::CzuLock guard(lock_);
    into.swap(records_);
    noteWhetherEmpty();
}

bool ChangeQueue::empty() {
    Brindle::CzuLock guard(lock_);
    return records_.empty();
}

void ChangeQueue::clear() noexcept {
    Brindle::CzuLock guard(lock_);
    records_.clear();
    noteWhetherEmpty();
}

} // namespace zu::expert
