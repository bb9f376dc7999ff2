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

bool CDevice::IsDeviceWriteLocked(CComPort* port, CProgressLogDlg* progress)
{
    const CParameter* lock = FindCodedParam(kCodeWriteLock, 1);
    return lock != nullptr && port != nullptr && port->EnumIndexIs4(lock->GetName(), progress);
}

void CDevice::SetAccessOption(bool option)
{
    CDeviceModelState::Current().SetUserWriteOption(option);
    LinkDeviceModel();
}

int CDevice::ChangeAccessLevel(CComPort* port, bool option)
{
    if (!RunAccessLevelDialog(CAccessState::Current().Level(), port))
        return 0;
    SetAccessOption(option);
    return 1;
}

int32_t CDevice::SwitchAccessLevel(int32_t level, CComPort* port)
{
    const int32_t previous = CAccessState::Current().Level();
    CAccessState::Current().SetAccessLevel(level);
    if (port != nullptr)
        port->SendPassword();
    LinkDeviceModel();
    return previous;
}

int CDevice::ReadRecordList(CComPort* port, std::u16string* text)
{
    if (m_recordListItem.empty() || port == nullptr)
        return 0;
    std::string reply;
    if (port->GetItem(m_recordListItem + "[2]", reply, kRecordListRoom, nullptr) == 0)
        return 0;
    while (!reply.empty() && (reply.back() == '\n' || reply.back() == '\r'))
        reply.pop_back();
    m_recordList = Utf8ToUtf16(reply);
    if (text != nullptr)
        *text = m_recordList;
    return m_recordList.empty() ? 0 : CountTextLinesW(m_recordList);
}

int CDevice::GetRecordCount() const
{
    if (m_recordListItem.empty() || m_recordList.empty())
        return 0;
    return CountTextLinesW(m_recordList);
}

bool CDevice::RefreshRecordList(CComPort* port)
{
    const std::u16string before = m_recordList;
    ReadRecordList(port);
    return m_recordList != before;
}
