#include "records/ComtradeTime.h"

#include "common/Utf8.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>

CComtradeTime::CComtradeTime()
{
    Set(1996, 1, 1, 1, 1, 1, 0);
}

void CComtradeTime::Set(int year, int month, int day, int hour, int minute, int second, uint32_t microseconds)
{
    std::tm tm{};
    tm.tm_year = std::clamp(year, 1970, 2037) - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    m_seconds = t == static_cast<std::time_t>(-1) ? 0 : static_cast<int64_t>(t);
    m_microseconds = microseconds % 1000000u;
}

void CComtradeTime::SubtractSeconds(int64_t seconds, int64_t microseconds)
{
    int64_t us = static_cast<int64_t>(m_microseconds) - microseconds;
    int64_t s = m_seconds - seconds;
    while (us < 0) {
        us += 1000000;
        --s;
    }
    s += us / 1000000;
    m_seconds = s;
    m_microseconds = static_cast<uint32_t>(us % 1000000);
}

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
    const std::time_t t = static_cast<std::time_t>(m_seconds);
    std::tm tm{};
    if (!localtime_r(&t, &tm))
        return {1970, 1, 1, 0, 0, 0};
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

std::string CComtradeTime::Format() const
{
    const Fields f = Broken();
    char text[64];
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
    const int read = std::sscanf(text.c_str(), "%5hu/%5hu/%5hu,%5hu:%5hu:%5hu.%n%*9[0-9]%n", &first, &second, &year,
                                 &hour, &minute, &sec, &fracStart, &fracEnd);
    const bool hasFraction = read == 6 && fracEnd > fracStart;
    if (revision == 1999 && !hasFraction)
        return false;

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
    return true;
}

void CComtradeTime::WriteConfigTime(std::string& out) const
{
    out += Format();
    out += "\r\n";
}
