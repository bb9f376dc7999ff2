/*
 * Keeps a calendar time as seconds since 1970 plus microseconds, and converts it to and from the
 * text forms of configuration files and relays. Both parsers pass their fields to Set, which folds
 * them into a day count through DaysFromCivil. The formatters go the other way through Broken and
 * CivilFromDays. The calendar arithmetic is done here, without the C library's time functions, so
 * no time zone enters. Validity is a separate flag: a time with fields out of range still holds a
 * value.
 */
#include "records/ComtradeTime.h"

#include "common/Utf8.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace {

// C++ division rounds toward zero, but days before 1970 need rounding down: second -1 belongs to
// day -1, not day 0.
int64_t FloorDiv(int64_t a, int64_t b)
{
    return a / b - (a % b != 0 && (a < 0) != (b < 0));
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar (month 1 to 12, any day).
int64_t DaysFromCivil(int64_t year, int month, int64_t day)
{
    // Years are counted from March, so that a leap day comes last in its year and does not shift
    // the months after it. January and February therefore belong to the year before.
    year -= month <= 2;
    const int64_t era = FloorDiv(year, 400);
    const int64_t yoe = year - era * 400;
    // Days before the month in a year that starts in March: 0 for March, 31 for April, 306 for
    // January.
    const int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 years have 146097 days, and 719468 is the distance from 1 March of year 0 to 1970-01-01.
    // The day is simply added, so day 32 of January lands on 1 February.
    return era * 146097 + doe - 719468 + day - 1;
}

struct Date {
    int64_t year;
    int month;
    int day;
};

// The inverse of DaysFromCivil, with the same March-based years; day 0 gives 1970-01-01.
Date CivilFromDays(int64_t days)
{
    days += 719468;
    const int64_t era = FloorDiv(days, 146097);
    const int64_t doe = days - era * 146097;
    // Takes out the leap days gathered so far before dividing by 365; without this, days near the
    // end of a year would fall into the next one.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // `mp` counts months from March, so January and February get back the year that DaysFromCivil
    // took off.
    return {yoe + era * 400 + (month <= 2), month, static_cast<int>(doy - (153 * mp + 2) / 5 + 1)};
}

bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// `month` must be 1 to 12, as it indexes the table; Set tests the month before it calls this.
int DaysInMonth(int year, int month)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

} // namespace

// A fixed valid time. ParseConfigTime on a fresh object takes from it the fields a short line does
// not give.
CComtradeTime::CComtradeTime()
{
    Set(1996, 1, 1, 1, 1, 1, 0);
}

void CComtradeTime::Set(int year, int month, int day, int hour, int minute, int second, uint32_t microseconds)
{
    // The year is clamped before the check, so a year out of range alone does not make the time
    // invalid.
    year = std::clamp(year, 1970, 2037);
    m_valid = month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month) && hour >= 0 && hour <= 23
        && minute >= 0 && minute <= 59 && second >= 0 && second <= 59 && microseconds < 1000000u;
    // Months are counted from 0 so that the excess moves into the year: month 13 of 2000 becomes
    // month 1 of 2001.
    const int64_t months = static_cast<int64_t>(month) - 1;
    const int64_t days = DaysFromCivil(year + FloorDiv(months, 12), static_cast<int>(months - FloorDiv(months, 12) * 12) + 1, day);
    m_seconds = days * 86400 + static_cast<int64_t>(hour) * 3600 + static_cast<int64_t>(minute) * 60 + second;
    m_microseconds = microseconds % 1000000u;
}

void CComtradeTime::SubtractSeconds(int64_t seconds, int64_t microseconds)
{
    int64_t us = static_cast<int64_t>(m_microseconds) - microseconds;
    int64_t s = m_seconds - seconds;
    // Taking 300000 microseconds from 10 s and 200000 leaves -100000, which becomes 900000 and 9
    // s. A negative argument can push the sum past a million instead, and the division below
    // carries that into the seconds.
    while (us < 0) {
        us += 1000000;
        --s;
    }
    s += us / 1000000;
    m_seconds = s;
    m_microseconds = static_cast<uint32_t>(us % 1000000);
}

// Two-digit years split at 80: 79 becomes 2079 and is then clamped to 2037, while 95 becomes 1995.
int CComtradeTime::NormalizeYear(int year)
{
    if (year < 80)
        year += 2000;
    else if (year < 100)
        year += 1900;
    return std::clamp(year, 1970, 2037);
}

CComtradeTime::Fields CComtradeTime::Broken() const
{
    // Rounding down keeps `rest` between 0 and 86399 even when SubtractSeconds has gone back
    // before 1970.
    const int64_t days = FloorDiv(m_seconds, 86400);
    const int64_t rest = m_seconds - days * 86400;
    const Date date = CivilFromDays(days);
    return {static_cast<int>(date.year), date.month, date.day, static_cast<int>(rest / 3600),
            static_cast<int>(rest / 60 % 60), static_cast<int>(rest % 60)};
}

std::string CComtradeTime::Format() const
{
    const Fields f = Broken();
    char text[64];
    // Microseconds are padded to six digits; without the zeros 5000 would read back as half a
    // second.
    std::snprintf(text, sizeof text, "%02d/%02d/%04d,%02d:%02d:%02d.%06lu", f.day, f.month, f.year, f.hour,
                  f.minute, f.second, static_cast<unsigned long>(m_microseconds));
    return text;
}

std::u16string CComtradeTime::FormatFileStamp() const
{
    const Fields f = Broken();
    char text[64];
    std::snprintf(text, sizeof text, "%02d-%02d-%04d_%02d-%02d-%02d", f.day, f.month, f.year, f.hour, f.minute,
                  f.second);
    return Utf8ToUtf16(text);
}

namespace {

// The digits after the point as microseconds: fewer than six digits are a shorter fraction, more
// than six a finer one, so ".5" is half a second and nanoseconds do not overflow the field.
uint32_t FractionToMicroseconds(std::string_view digits)
{
    uint32_t us = 0;
    for (std::size_t i = 0; i < 6; ++i)
        us = us * 10 + (i < digits.size() ? static_cast<uint32_t>(digits[i] - '0') : 0);
    return us;
}

} // namespace

bool CComtradeTime::ParseConfigTime(std::string_view line, int revision)
{
    const std::string text(line);
    unsigned short first = 0, second = 0, year = 0, hour = 0, minute = 0, sec = 0;
    int fracStart = 0, fracEnd = 0;
    // Neither %n nor the suppressed digits add to the count, so a whole line gives 6 and the
    // fraction shows in the two positions. "01/02/2003,04:05:06.5" sets them to 20 and 21, which
    // makes 500000 microseconds. Without a digit after the point fracEnd stays 0.
    const int read = std::sscanf(text.c_str(), "%5hu/%5hu/%5hu,%5hu:%5hu:%5hu.%n%*9[0-9]%n", &first, &second, &year,
                                 &hour, &minute, &sec, &fracStart, &fracEnd);
    const bool hasFraction = read == 6 && fracEnd > fracStart;
    if (revision == 1999 && !hasFraction)
        return false;

    // Starts from the present time, so fields the line does not reach keep their values.
    const Fields now = Broken();
    Fields f = now;
    const bool monthFirst = revision == 1991;
    if (read >= 1)
        (monthFirst ? f.month : f.day) = first;
    if (read >= 2)
        (monthFirst ? f.day : f.month) = second;
    if (read >= 3)
        f.year = NormalizeYear(year);
    if (read >= 4)
        f.hour = hour;
    if (read >= 5)
        f.minute = minute;
    if (read >= 6)
        f.second = sec;
    const uint32_t us = hasFraction
        ? FractionToMicroseconds(std::string_view(text).substr(static_cast<std::size_t>(fracStart),
                                                               static_cast<std::size_t>(fracEnd - fracStart)))
        : m_microseconds;
    Set(f.year, f.month, f.day, f.hour, f.minute, f.second, us);
    // A line that gave only some of the fields leaves the others as they were: not a time read.
    m_valid = m_valid && read >= 6;
    return true;
}

void CComtradeTime::WriteConfigTime(std::string& out) const
{
    out += Format();
    out += "\r\n";
}

bool CComtradeTime::ParseDeviceTime(std::string_view text)
{
    unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    int fractionAt = -1;
    const std::string line(text);
    // %n is reached only after the final point has matched. Six numbers without that point leave
    // fractionAt at -1 and are refused.
    if (std::sscanf(line.c_str(), "%4u-%2u-%2u %2u:%2u:%2u.%n", &year, &month, &day, &hour, &minute, &second,
                    &fractionAt) != 6
        || fractionAt < 0)
        return false;
    uint32_t fraction = 0;
    int digits = 0;
    for (std::size_t i = static_cast<std::size_t>(fractionAt); i < line.size() && digits < 6; ++i, ++digits) {
        // Characters below '0' wrap to large unsigned values, so one comparison rejects everything
        // but digits.
        const auto d = static_cast<unsigned char>(line[i] - '0');
        if (d > 9)
            break;
        fraction = fraction * 10 + d;
    }
    if (digits == 0)
        return false;
    // Scales a short fraction to six digits: ".789" is read as 789 and becomes 789000.
    for (int i = digits; i < 6; ++i)
        fraction *= 10;
    // Built in a separate object, so a time that turns out invalid leaves this one unchanged.
    CComtradeTime parsed;
    parsed.Set(NormalizeYear(static_cast<int>(year)), static_cast<int>(month), static_cast<int>(day),
               static_cast<int>(hour), static_cast<int>(minute), static_cast<int>(second), fraction);
    if (!parsed.IsValid())
        return false;
    *this = parsed;
    return true;
}
