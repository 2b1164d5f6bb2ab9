/*
 * Reads the system clock and converts it to seconds since 1904 plus a binary fraction of a second.
 */
#include "report/WallClock.h"

#include <chrono>

namespace kxsys {

kxSysAttrTimestampUTC currentTime() {
    constexpr int64_t kSecondsFrom1904To1970 = 2082844800;
    using namespace std::chrono;
    const auto sinceEpoch = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    int64_t seconds = sinceEpoch / 1000000;
    int64_t micros = sinceEpoch % 1000000;
    // A time before 1970 borrows a second to keep the fraction non-negative: -1 microsecond
    // becomes second -1 and 999999.
    if (micros < 0) {
        micros += 1000000;
        seconds -= 1;
    }
    kxSysAttrTimestampUTC time;
    time.seconds = seconds + kSecondsFrom1904To1970;
    // micros / 10^6 in units of 2^-64, as two 32-bit long divisions.
    const uint64_t scaled = static_cast<uint64_t>(micros) << 32;
    // For 250000, high is 0x40000000 with no remainder, so fraction is 0x4000000000000000, a
    // quarter of 2^64. Both quotients stay below 2^32, so the halves do not overlap.
    const uint64_t high = scaled / 1000000u;
    const uint64_t low = ((scaled % 1000000u) << 32) / 1000000u;
    time.fraction = (high << 32) | low;
    return time;
}

} // namespace kxsys
