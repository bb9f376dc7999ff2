/*
 * Appends finished text to a file, and builds the time and device prefix that such lines carry.
 * Append opens the file anew for each call, so nothing is held open between writes, and it undoes
 * a partial write; a failure is remembered for as long as the object lives.
 */
#include "model/ChangeLog.h"

#include "common/Utf8.h"
#include "model/Device.h"
#include "model/ParamGroup.h"
#include "shell/ProgramOptions.h"

#include <QFile>

#include <cstdio>

namespace {

// The identification group holds the device type and the serial number as its items 1 and 2.
constexpr int kDeviceTypeItem = 1;
constexpr int kSerialNumberItem = 2;

std::string IdentificationValue(const CDevice& device, int index)
{
    // Without groups, or without the item, the value is empty and the prefix reads "(, sn:) ".
    if (device.Groups().empty())
        return {};
    const CParameter* item = device.Groups().front()->GetParam(index);
    return item != nullptr ? Utf16ToUtf8(item->GetValue(0)) : std::string();
}

} // namespace

CChangeLog::CChangeLog(QString path) : m_path(std::move(path)) {}

std::unique_ptr<CChangeLog> CChangeLog::FromOptions(const ProgramOptions& options)
{
    if (options.changesLogEnable == 0 || options.changesLogPath.isEmpty())
        return nullptr;
    return std::make_unique<CChangeLog>(options.changesLogPath);
}

bool CChangeLog::Append(std::string_view text)
{
    // Returns before the open, so an empty text does not create the file.
    if (text.empty())
        return true;
    QFile file(m_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        m_failed = true;
        return false;
    }
    // Taken before writing, as the length to cut back to.
    const qint64 before = file.size();
    const qint64 written = file.write(text.data(), static_cast<qint64>(text.size()));
    // QFile buffers, so a full count from write proves little until flush succeeds.
    if (written == static_cast<qint64>(text.size()) && file.flush())
        return true;
    // No half line stays behind.
    file.resize(before);
    m_failed = true;
    return false;
}

QDateTime CChangeLog::Now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

std::string CChangeLog::FormatTime(const QDateTime& time)
{
    const QDate date = time.date();
    const QTime clock = time.time();
    char text[32];
    // Two-digit year: 2024 is written as 24.
    std::snprintf(text, sizeof text, "%02d/%02d/%02d %02d:%02d:%02d", date.month(), date.day(), date.year() % 100,
                  clock.hour(), clock.minute(), clock.second());
    return text;
}

std::string CChangeLog::DevicePrefix(const CDevice& device)
{
    return "(" + IdentificationValue(device, kDeviceTypeItem) + ", sn:" + IdentificationValue(device, kSerialNumberItem) +
           ") ";
}
