// The floor for change notification: records handed from one thread to another through a
// queue guarded by the module's own lock and event, and nothing else.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "brindle/CzuCS.h"
#include "brindle/CzuLock.h"
#include "com/RuntimeAllocator.h"
#include "expert/ChangeQueue.h"
#include "tsq/osdep/Event.h"

namespace bench {

// Seconds from the first push to the last record taken on the other thread; `received` is how
// many arrived.
inline double handOff(const std::vector<zu::expert::ChangeRecord> &records, uint32_t &received) {
    std::deque<zu::expert::ChangeRecord, zu::com::RuntimeAllocator<zu::expert::ChangeRecord>> queue;
    Brindle::CzuCS lock;
    zu::tsq::osdep::Event wake(false, false);
    const size_t expected = records.size();
    std::chrono::steady_clock::time_point lastTaken;
    received = 0;

    std::thread consumer([&] {
        size_t taken = 0;
        while (taken < expected) {
            wake.wait();
            for (;;) {
                std::optional<zu::expert::ChangeRecord> record;
                {
                    Brindle::CzuLock guard(lock);
                    if (queue.empty())
                        break;
                    record.emplace(std::move(queue.front()));
                    queue.pop_front();
                }
                ++taken;
            }
        }
        lastTaken = std::chrono::steady_clock::now();
        received = uint32_t(taken);
    });

    const auto start = std::chrono::steady_clock::now();
    for (const zu::expert::ChangeRecord &record : records) {
        Brindle::CzuLock guard(lock);
        queue.push_back(record);
        wake.set();
    }
    consumer.join();
    return std::chrono::duration<double>(lastTaken - start).count();
}

} // namespace bench
