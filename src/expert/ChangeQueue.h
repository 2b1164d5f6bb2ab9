// Device changes waiting for the plug-and-play worker: records in arrival order, the event that
// wakes the worker, and the lock that guards the records.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>

#include <winapi.h>

#include "brindle/CzuCS.h"
#include "brindle/CzuLock.h"
#include "com/RuntimeAllocator.h"
#include "tsq/osdep/Event.h"

namespace zu::expert {

// A change as the observers note it: no text, so that queuing one costs no block of its own; the
// worker writes the item name from the identifier when it tells the sink.
struct ChangeRecord {
    ULONG kind; // kxSysDeviceInserted or kxSysDeviceRemoved
    uint32_t identifier;
};

class ChangeQueue {
public:
    using Records = std::deque<ChangeRecord, zu::com::RuntimeAllocator<ChangeRecord>>;

    // The event resets itself and starts unsignalled. Throws when the event or the lock cannot be
    // made.
    ChangeQueue();
    ChangeQueue(const ChangeQueue &) = delete;
    ChangeQueue &operator=(const ChangeQueue &) = delete;

    // Takes the queue lock until the guard goes. Every operation below takes it itself; it is
    // re-entrant, so a caller may hold it around several of them, or around state that must change
    // together with the queue. See brindle/LockOrder.h.
    [[nodiscard]] Brindle::CzuLock lock() { return Brindle::CzuLock(lock_); }

    // push throws std::bad_alloc, and then nothing was queued.
    // It answers whether the queue was empty before: only then does the worker need waking, since
    // a queue that holds records has a wake-up pending or a worker draining it to the end.
    bool push(const ChangeRecord &record);
    // The same for a caller that holds the queue lock already (through lock()), so that a change
    // costs one turn of it.
    bool push(const Brindle::CzuLock &held, const ChangeRecord &record);
    // Every queued record not held back, oldest first, moved into `into`, which must be empty: the worker takes
    // them all with one turn of the lock, so that a burst of changes does not have the observers
    // and the worker take turns at the lock record by record.
    void takeAll(Records &into) noexcept;
    bool empty();
    // Without the lock, for the worker: whether records may be waiting. An answer of false may be
    // out of date only while a signal is on its way, since the push that made the queue non-empty
    // signals after it.
    bool mayHoldRecords() const noexcept { return holdsRecords_.load(std::memory_order_acquire); }
    // Drops every record.
    void clear() noexcept;

    // While held, the records pushed are kept back from takeAll (and mayHoldRecords leaves them
    // out), so that the work of an operation that may still fail reaches nobody before it
    // succeeded; the records from before the hold still go to the worker.
    void hold() noexcept;
    // Ends the hold keeping what it held, or dropping it (the records from before the hold stay).
    // Both answer whether records are waiting, for the caller to wake the worker.
    bool publishHeld() noexcept;
    bool dropHeld() noexcept;

    // Wakes the worker; wait() blocks until woken and throws WinError when waiting fails.
    void signal() { event_.set(); }
    void wait() { event_.wait(); }

private:
    void noteWhetherEmpty() noexcept {
        holdsRecords_.store(records_.size() > heldCount_, std::memory_order_release);
    }

    // Member order is construction order: records, event, lock.
    Records records_;
    zu::tsq::osdep::Event event_;
    Brindle::CzuCS lock_;
    std::atomic<bool> holdsRecords_{false}; // records that takeAll would give, written under the lock
    bool held_ = false;
    size_t heldCount_ = 0; // the newest records, pushed while held
};

} // namespace zu::expert
