// Device changes waiting for the plug-and-play worker: records in arrival order, the event that
// wakes the worker, and the lock that guards the records.
#pragma once

#include <deque>
#include <optional>

#include <winapi.h>

#include "brindle/CzuCS.h"
#include "com/RuntimeAllocator.h"
#include "tsq/StringBase.h"
#include "tsq/osdep/Event.h"

namespace zu::expert {

struct ChangeRecord {
    ULONG kind; // kxSysDeviceInserted or kxSysDeviceRemoved
    zu::tsq::WideString name;
};

class ChangeQueue {
public:
    // The event resets itself and starts unsignalled. Throws when the event or the lock cannot be
    // made.
    ChangeQueue();
    ChangeQueue(const ChangeQueue &) = delete;
    ChangeQueue &operator=(const ChangeQueue &) = delete;

    // The queue lock. Every operation below takes it itself; it is re-entrant, so a caller may
    // hold it around several of them, or around state that must change together with the queue.
    Brindle::CzuCS &lock() { return lock_; }

    // push throws std::bad_alloc, and then nothing was queued (and a moved record is unchanged).
    // It answers whether the queue was empty before: only then does the worker need waking, since
    // a queue that holds records has a wake-up pending or a worker draining it to the end.
    bool push(const ChangeRecord &record);
    bool push(ChangeRecord &&record);
    // The oldest record, moved out and removed; nothing when empty.
    std::optional<ChangeRecord> popFront() noexcept;
    bool empty();
    // Drops every record.
    void clear() noexcept;

    // Wakes the worker; wait() blocks until woken and throws WinError when waiting fails.
    void signal() { event_.set(); }
    void wait() { event_.wait(); }

private:
    // Member order is construction order: records, event, lock.
    std::deque<ChangeRecord, zu::com::RuntimeAllocator<ChangeRecord>> records_;
    zu::tsq::osdep::Event event_;
    Brindle::CzuCS lock_;
};

} // namespace zu::expert
