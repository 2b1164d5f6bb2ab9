#include <winapi.h>

#include <cerrno>
#include <ctime>

namespace {

// The Windows runtime breaks down times from 1970-01-01 00:00:00 UTC to 3001-01-01 07:59:59 UTC
// (its documented limit of the year 3000 plus the largest zone offset), and makes times only of
// local dates up to the end of the year 3000.
constexpr __time64_t kLatestBrokenDownTime = 32535244799ll;
constexpr int kLatestYearSince1900 = 1100;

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
    if (result < 0 || normalised.tm_year > kLatestYearSince1900)
        return -1;
    *fields = normalised;
    return static_cast<__time64_t>(result);
}

errno_t _localtime64_s(struct tm *fields, const __time64_t *time) {
    if (fields == nullptr)
        return EINVAL;
    if (time == nullptr || *time < 0 || *time > kLatestBrokenDownTime) {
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
