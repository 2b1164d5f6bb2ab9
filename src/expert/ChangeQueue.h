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

    // Both under the queue lock. push throws std::bad_alloc, and then nothing was queued.
    void push(const ChangeRecord &record);
    std::optional<ChangeRecord> popFront();
    bool empty();

    // Wakes the worker; wait() blocks until woken.
    void signal() { event_.set(); }
    void wait() { event_.wait(); }

private:
    // Member order is construction order: records, event, lock.
    std::deque<ChangeRecord, zu::com::RuntimeAllocator<ChangeRecord>> records_;
    zu::tsq::osdep::Event event_;
    Brindle::CzuCS lock_;
};

} // namespace zu::expert
