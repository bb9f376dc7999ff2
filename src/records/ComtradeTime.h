#pragma once
// A calendar time of a record: whole seconds (years 1970 to 2037) and microseconds. The calendar
// fields are kept as the file or the relay wrote them, with no time zone: a time inside a
// daylight-saving change reads, shows and saves as written.

#include <cstdint>
#include <string>
#include <string_view>

class CComtradeTime {
public:
    CComtradeTime();
    virtual ~CComtradeTime() = default;

    // Fields out of their ranges carry over as in a calendar (the 32nd of January is the 1st of
    // February), and the time is then not valid.
    void Set(int year, int month, int day, int hour, int minute, int second, uint32_t microseconds);
    void Copy(const CComtradeTime& other) { *this = other; }
    // Takes seconds and microseconds off, borrowing a second when the microseconds would go negative.
    void SubtractSeconds(int64_t seconds, int64_t microseconds);
    static int NormalizeYear(int year);

    // Seconds since 1970-01-01 00:00:00 of the calendar as written.
    int64_t Seconds() const { return m_seconds; }
    uint32_t Microseconds() const { return m_microseconds; }
    // Every field was read and lay in its range.
    bool IsValid() const { return m_valid; }

    // "dd/mm/yyyy,hh:mm:ss.uuuuuu", the .cfg form.
    std::string Format() const;
    // "dd-mm-yyyy_hh-mm-ss" for file names.
    std::u16string FormatFileStamp() const;

    // A time line of a .cfg file: month first in revision 1991, day first otherwise. False only in
    // revision 1999 when not all seven numbers are there; other revisions take what was read (and
    // a time not read whole is not valid).
    bool ParseConfigTime(std::string_view line, int revision);
    // A relay's trigger time "yyyy-mm-dd hh:mm:ss.f": the fraction is scaled by its digit count
    // (".789" is 789 ms, ".5" 500 ms, six digits are microseconds). False when a field is missing
    // or out of its range; the time is then left as it was.
    bool ParseDeviceTime(std::string_view text);
    // The same form as Format, with CR LF.
    void WriteConfigTime(std::string& out) const;

private:
    struct Fields {
        int year, month, day, hour, minute, second;
    };
    Fields Broken() const;

    int64_t m_seconds = 0;
    uint32_t m_microseconds = 0;
    bool m_valid = true;
};
