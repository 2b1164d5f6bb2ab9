/*
 * Converts between seconds since 1970 UTC and text with integer calendar arithmetic of its own, so
 * the machine's time zone plays no part. Writing splits the seconds into a day count and a time of
 * day, then turns the day count into a date. Reading moves a shared cursor through the text from
 * left to right, checks the ranges and runs the reverse day count. Command-line times are tried as
 * "now" or a relative amount first and otherwise go to the ISO reader. Text that does not fit
 * yields nullopt.
 */
#include "lab/record/HistoryTime.h"

#include <cctype>
#include <chrono>
#include <cstdio>

namespace kxsys::lab::record {
namespace {

// Days from 1970-01-01 to the civil date (proleptic Gregorian), for any year.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years run from March here, which puts the leap day at the end of the year. For 1970-01-01: y
    // 1969, era 4, yoe 369, doy 306, doe 135080, and 584388 + 135080 - 719468 = 0.
    y -= m <= 2;
    // Division truncates toward zero, so a negative year is shifted first to round down: -1 gives
    // era -1 and yoe 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

bool isLeap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

unsigned daysInMonth(int64_t y, unsigned m) {
    static const unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : kDays[m - 1];
}

// Reads exactly `count` digits at text[at].
bool digits(const std::string &text, size_t &at, size_t count, int64_t &value) {
    if (at + count > text.size())
        return false;
    value = 0;
    for (size_t i = 0; i < count; ++i) {
        const char c = text[at + i];
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
        value = value * 10 + (c - '0');
    }
    // The cursor moves only after all the digits matched; a failed read leaves it in place.
    at += count;
    return true;
}

bool expect(const std::string &text, size_t &at, char c) {
    if (at < text.size() && text[at] == c) {
        ++at;
        return true;
    }
    return false;
}

} // namespace

std::string isoTime(int64_t seconds) {
    int64_t days = seconds / 86400, rest = seconds % 86400;
    // Truncating division leaves a negative remainder before 1970: -1 gives day 0, rest -1,
    // corrected to day -1, rest 86399, which prints as 1969-12-31T23:59:59Z.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // civil_from_days
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(days - era * 146097);
    // Takes the leap days out before dividing by 365. The last term matters on an era's final day:
    // doe 146096 gives 145999 / 365 = 399, where 146000 would give year 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    const int64_t y = static_cast<int64_t>(yoe) + era * 400 + (m <= 2);
    char text[40];
    std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02d:%02d:%02dZ", static_cast<long long>(y), m, d,
                  static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60), static_cast<int>(rest % 60));
    return text;
}

std::optional<int64_t> parseIsoTime(const std::string &text) {
    size_t at = 0;
    int64_t y, mo, d, h = 0, mi = 0, s = 0;
    if (!digits(text, at, 4, y) || !expect(text, at, '-') || !digits(text, at, 2, mo) || !expect(text, at, '-') ||
        !digits(text, at, 2, d))
        return std::nullopt;
    // The month is checked first because daysInMonth indexes its table with it.
    if (mo < 1 || mo > 12 || d < 1 || d > daysInMonth(y, static_cast<unsigned>(mo)))
        return std::nullopt;
    int64_t offset = 0;
    if (at < text.size()) {
        if (!expect(text, at, 'T') && !expect(text, at, 't') && !expect(text, at, ' '))
            return std::nullopt;
        if (!digits(text, at, 2, h) || !expect(text, at, ':') || !digits(text, at, 2, mi))
            return std::nullopt;
        if (expect(text, at, ':') && !digits(text, at, 2, s))
            return std::nullopt;
        // Second 60 is accepted for leap seconds and carries over: 23:59:60 becomes 00:00:00 of
        // the next day.
        if (h > 23 || mi > 59 || s > 60)
            return std::nullopt;
        if (expect(text, at, '.') || expect(text, at, ',')) {
            // Fraction digits are passed over, not rounded, but at least one must follow the
            // separator.
            const size_t start = at;
            while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])))
                ++at;
            if (at == start)
                return std::nullopt;
        }
        if (expect(text, at, 'Z') || expect(text, at, 'z')) {
        } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
            const int sign = text[at++] == '-' ? -1 : 1;
            int64_t oh, om = 0;
            if (!digits(text, at, 2, oh))
                return std::nullopt;
            // After a colon the minutes are required; without one the text may end, so +01, +0130
            // and +01:30 all pass.
            if (expect(text, at, ':') ? !digits(text, at, 2, om) : (at < text.size() && !digits(text, at, 2, om)))
                return std::nullopt;
            if (oh > 23 || om > 59)
                return std::nullopt;
            offset = sign * (oh * 3600 + om * 60);
        } else {
            return std::nullopt; // a time of day without a zone is ambiguous: refused
        }
        if (at != text.size())
            return std::nullopt;
    }
    // The offset is subtracted to reach UTC: 20:04:46+01:00 is 19:04:46Z.
    return daysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) * 86400 + h * 3600 + mi * 60 + s -
           offset;
}

std::optional<int64_t> parseQueryTime(const std::string &text, int64_t now) {
    if (text == "now")
        return now;
    if (text.size() >= 3 && text[0] == '-' && std::isdigit(static_cast<unsigned char>(text[1]))) {
        int64_t amount = 0;
        size_t at = 1;
        while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
            amount = amount * 10 + (text[at] - '0');
            // Checked at each digit, so neither the amount nor its later product with 86400 can
            // overflow.
            if (amount > 1000000000)
                return std::nullopt;
            ++at;
        }
        // Exactly one character, the unit, must remain; this refuses both "-77" and "-7dd".
        if (at + 1 != text.size())
            return std::nullopt;
        switch (text[at]) {
        case 'd': return now - amount * 86400;
        case 'h': return now - amount * 3600;
        case 'm': return now - amount * 60;
        case 's': return now - amount;
        default: return std::nullopt;
        }
    }
    return parseIsoTime(text);
}

int64_t nowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace kxsys::lab::record
