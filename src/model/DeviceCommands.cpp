// CDevice: the small device commands of writing: the device's clock and the clearing of its
// disturbance records.

#include "model/Device.h"

#include "comm/ComPort.h"
#include "common/Host.h"
#include "common/LineTools.h"
#include "common/ProgramContext.h"
#include "common/Utf8.h"
#include "model/ParamGroup.h"

#include <QDateTime>

namespace {

std::string DateText(int style, const QDate& date)
{
    switch (style) {
    case 0:
        return std::to_string(date.year()) + "-" + std::to_string(date.month()) + "-" + std::to_string(date.day());
    case 1:
        return std::to_string(date.day()) + "." + std::to_string(date.month()) + "." + std::to_string(date.year());
    case 2:
        return std::to_string(date.month()) + "/" + std::to_string(date.day()) + "/" + std::to_string(date.year());
    default:
        return {};
    }
}

} // namespace

bool CDevice::SyncDeviceClock(CComPort& port)
{
    return SyncDeviceClock(port, QDateTime::currentDateTime());
}

bool CDevice::SyncDeviceClock(CComPort& port, const QDateTime& now)
{
    if (!port.CheckAlive(false, nullptr))
        return false;
    // The date order is known before anything is set: a relay whose order the program cannot
    // write keeps its clock as it was rather than a new time beside an old date.
    const std::string date = DateText(port.GetEnumIndex("DateStyle", nullptr), now.date());
    if (date.empty())
        return false;
    const QTime time = now.time();
    const std::string clock =
        std::to_string(time.hour()) + ":" + std::to_string(time.minute()) + ":" + std::to_string(time.second());
    return port.SetItem("Time", clock, nullptr) != 0 && port.SetItem("Date", date, nullptr) != 0;
}

bool CDevice::ClearRecords(CComPort& port, const std::string& item)
{
    if (ReadRecordList(&port) < 1 || item.empty())
        return false;
    const int result = port.Transact("s " + item + "=#1", nullptr, kStandardPrompt, false, nullptr);
    if (result == kTransactDone || result == kTransactRetried)
        return true;
    if (result != kTransactCancelled)
        IHost::Current().ShowSystemMessage("Cannot clear Disturbance Record!\n", ProgramContext::Current().programName,
                                 SystemIcon::Warning);
    return false;
}

void CDevice::ClearOldestRecord(CComPort& port)
{
    if (ClearRecords(port, GetClearOldestRecordItem()))
        ++m_clearedRecords;
}

void CDevice::ClearAllRecords(CComPort& port)
{
    ClearRecords(port, GetClearAllRecordsItem());
}
