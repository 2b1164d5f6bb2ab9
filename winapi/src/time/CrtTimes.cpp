#include <winapi.h>

#include <cerrno>
#include <ctime>

namespace {

// The Windows runtime's 64-bit times cover 1970-01-01 00:00:00 to 3000-12-31 23:59:59 UTC.
constexpr __time64_t kLatestTime = 32535215999ll;

void markInvalid(struct tm &fields) {
    fields.tm_sec = fields.tm_min = fields.tm_hour = fields.tm_mday = fields.tm_mon = fields.tm_year = -1;
    fields.tm_wday = fields.tm_yday = fields.tm_isdst = -1;
}

} // namespace

extern "C" {

__time64_t _mktime64(struct tm *fields) {
    if (fields == nullptr)
        return -1;
    tzset();
    struct tm normalised = *fields;
    const time_t result = mktime(&normalised);
    if (result == static_cast<time_t>(-1) || result < 0 || result > kLatestTime)
        return -1;
    *fields = normalised;
    return static_cast<__time64_t>(result);
}

errno_t _localtime64_s(struct tm *fields, const __time64_t *time) {
    if (fields == nullptr)
        return EINVAL;
    if (time == nullptr || *time < 0 || *time > kLatestTime) {
        markInvalid(*fields);
        return EINVAL;
    }
    tzset();
    const time_t instant = static_cast<time_t>(*time);
    if (localtime_r(&instant, fields) == nullptr) {
        markInvalid(*fields);
        return EINVAL;
    }
    return 0;
}

} // extern "C"
