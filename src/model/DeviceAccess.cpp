// CDevice: the access level and the user-write option, the relay's write lock, and the record
// list.

#include "model/Device.h"

#include "comm/AccessState.h"
#include "comm/ComPort.h"
#include "common/LineTools.h"
#include "common/Utf8.h"
#include "model/AccessLevelSteps.h"
#include "model/DeviceModelState.h"
#include "model/ParamGroup.h"
#include "model/ParamTypeCode.h"

// Access changes go through the shared CAccessState and CDeviceModelState and end by linking the
// device model again. The record list is fetched from the relay through the port, then stored
// under m_recordListMutex, which the count and text getters also take.
bool CDevice::IsDeviceWriteLocked(CComPort* port, CProgressLogDlg* progress)
{
    const CParameter* lock = FindCodedParam(kCodeWriteLock, 1);
    // A missing parameter or port also gives false.
    return lock != nullptr && port != nullptr && port->EnumIndexIs4(lock->GetName(), progress);
}

void CDevice::SetAccessOption(bool option)
{
    CDeviceModelState::Current().SetUserWriteOption(option);
    LinkDeviceModel();
}

int CDevice::ChangeAccessLevel(CComPort* port, bool option)
{
    // A dialog that fails leaves the option and the links untouched.
    if (!RunAccessLevelDialog(CAccessState::Current().Level(), port))
        return 0;
    SetAccessOption(option);
    return 1;
}

// Returns the former level, so a caller can switch back; without a port no password is sent.
int32_t CDevice::SwitchAccessLevel(int32_t level, CComPort* port)
{
    const int32_t previous = CAccessState::Current().Level();
    CAccessState::Current().SetAccessLevel(level);
    if (port != nullptr)
        port->SendPassword();
    LinkDeviceModel();
    return previous;
}

// A failed read returns 0 and keeps the stored list.
int CDevice::ReadRecordList(CComPort* port, std::u16string* text)
{
    const std::string item = GetRecordListItem();
    if (item.empty() || port == nullptr)
        return 0;
    std::string reply;
    if (port->GetItem(item + "[2]", reply, kRecordListRoom, nullptr) == 0)
        return 0;
    // "A\r\nB\r\n" becomes "A\r\nB".
    while (!reply.empty() && (reply.back() == '\n' || reply.back() == '\r'))
        reply.pop_back();
    std::u16string list = Utf8ToUtf16(reply);
    const int count = list.empty() ? 0 : CountTextLinesW(list);
    if (text != nullptr)
        *text = list;
    // Locked only after the port transfer, so readers never wait for the relay.
    const std::lock_guard guard(m_recordListMutex);
    m_recordList = std::move(list);
    return count;
}

int CDevice::GetRecordCount() const
{
    const std::lock_guard guard(m_recordListMutex);
    if (m_recordListItem.empty() || m_recordList.empty())
        return 0;
    return CountTextLinesW(m_recordList);
}

std::u16string CDevice::GetRecordListText() const
{
    const std::lock_guard guard(m_recordListMutex);
    return m_recordList;
}

// A failed read counts as unchanged.
bool CDevice::RefreshRecordList(CComPort* port)
{
    const std::u16string before = GetRecordListText();
    ReadRecordList(port);
    return GetRecordListText() != before;
}
