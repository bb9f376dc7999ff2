#pragma once
// The change log: a text file to which every write of settings appends one line per element the
// device took, with the relay's type and serial number, the time, the group and item, and the old
// and new value. Lines are appended whole, after the device confirmed the write; a password never
// appears in clear. An append that fails leaves the file as it was before it.

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

class CDevice;
struct ProgramOptions;

class CChangeLog {
public:
    // What a password's old and new values are written as.
    static constexpr std::string_view kPasswordMask = "********";

    explicit CChangeLog(QString path);

    // The change log of the program options: none while it is off or has no path.
    static std::unique_ptr<CChangeLog> FromOptions(const ProgramOptions& options);

    const QString& Path() const { return m_path; }
    // Appends `text` (whole lines, UTF-8) at once; false when the file did not take all of
    // it, in which case it is cut back to what it held before.
    bool Append(std::string_view text);
    // Some append has failed since the log was made.
    bool HasFailed() const { return m_failed; }

    // The time the lines carry: the local time now, unless a test sets another clock.
    void SetClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    QDateTime Now() const;

    // "MM/DD/YY HH:MM:SS", whatever the user's locale.
    static std::string FormatTime(const QDateTime& time);
    // "(type, sn:serial) " as the lines of this device begin: the identification group's device
    // type and serial number.
    static std::string DevicePrefix(const CDevice& device);

private:
    QString m_path;
    std::function<QDateTime()> m_clock;
    bool m_failed = false;
};
