// CParamViewEditor: a committed value stored in the model, confirmed and written at once for an
// item that is not written with the other changes.

#include "app/view/ParamViewEditor.h"

#include "app/view/ParamViewCore.h"
#include "comm/AccessState.h"
#include "comm/ComPort.h"
#include "common/Host.h"
#include "common/Utf8.h"
#include "model/ChangeLog.h"
#include "model/Device.h"
#include "model/ParamGroup.h"
#include "model/Parameter.h"
#include "platform/Clock.h"
#include "platform/Pump.h"
#include "platform/SingleLock.h"
#include "shell/ProgramOptions.h"
#include "shell/ValueConfirmDlg.h"
#include "shell/WorkerRequests.h"

bool CParamViewEditor::CommitValue(CParameter* item, int element, std::u16string text, int choiceIndex)
{
    IParamViewDocument* document = m_core.GetDocument();
    CDevice* device = document != nullptr ? document->GetDevice() : nullptr;
    if (device == nullptr)
        return false;
    CComPort* port = m_frame->SelectActivePort();
    if (item != nullptr && choiceIndex >= -1 && choiceIndex < kBitCodeCount) {
        item->ClampValueText(text);
        if (text.size() > kMaxStoredChars)
            text.resize(kMaxStoredChars);
        document->SetModified();
        document->TouchUserActivity();
    }
    if (item == nullptr)
        return false;
    const bool immediate = !item->TestWriteFlags(kWriteWithChanges);
    if (immediate && !ConfirmImmediate(*item, text))
        return false;
    {
        // The worker's poll of the group reads and stores these values meanwhile.
        const std::unique_lock<std::recursive_mutex> page = LockGroup();
        if (!page.owns_lock()) {
            IHost::Current().ShowSystemMessage(kBusyText, kNotConnectedCaption, SystemIcon::Warning);
            return false;
        }
        if (!StoreValue(*item, element, text, choiceIndex))
            return false;
        item->SetWriteFlags(kWriteChanged);
        item->ClearReadFlags(kReadSynchronised);
        item->PropagateToLinked(element);
    }
    CopyToDeviceNames(*item);

    const ProgramOptions options = ProgramOptions::Current();
    if (immediate)
        WriteNow(*item, port);
    if (options.writeAutom != 0)
        shell::IWorkerRequests::Current().Signal(EVT_WRITE_CHANGED_SILENT);
    return true;
}

std::unique_lock<std::recursive_mutex> CParamViewEditor::LockGroup()
{
    CParamGroup* group = m_group != nullptr ? m_group : m_core.GetCurrentGroup();
    if (group == nullptr) {
        // Nothing to share without a group: a lock of the editor's own, always had.
        static std::recursive_mutex none;
        return std::unique_lock<std::recursive_mutex>(none);
    }
    // As a drawing asks: a read holding the lock lets the editor in at its next pause.
    const uint32_t start = platform::TickCount();
    CParamGroup::PageLock page = group->LockPageForDrawing();
    while (!page.owns_lock() && !platform::TicksElapsed(start, kPageLockWaitMs)) {
        platform::PumpFor(kPageLockSliceMs);
        page = group->LockPageForDrawing();
    }
    return page;
}

bool CParamViewEditor::ConfirmImmediate(const CParameter& item, const std::u16string& text)
{
    if (!m_frame->IsConnected()) {
        IHost::Current().ShowSystemMessage(kNotConnectedText, kNotConnectedCaption, SystemIcon::Warning);
        return false;
    }
    CValueConfirmDlg dialog;
    dialog.SetTexts(Utf8ToUtf16(kConfirmHeading), item.GetDescription());
    return dialog.Confirm(text);
}

bool CParamViewEditor::StoreValue(CParameter& item, int element, const std::u16string& text, int choiceIndex)
{
    if (!item.TestFormatFlags(kTypeBitList)) {
        item.SetValue(element, text);
        item.SetChoiceIndex(choiceIndex);
        return true;
    }
    // A bit-list entry that is not in the list changes nothing, so nothing is marked changed.
    if (choiceIndex < 0 || choiceIndex >= kBitCodeCount || choiceIndex >= m_bitEntryCount) {
        IHost::Current().ShowSystemMessage("ERROR", "", SystemIcon::None);
        return false;
    }
    item.EditBitListEntry(m_bitCodes[choiceIndex], element);
    return true;
}

void CParamViewEditor::CopyToDeviceNames(const CParameter& item)
{
    CDevice& device = *m_core.GetDocument()->GetDevice();
    const std::u16string name = Utf8ToUtf16(item.GetName());
    const std::pair<CTextLines*, CTextLines*> names[] = {
        {&device.GetMainLocationItem(), &device.GetMainLocation()},
        {&device.GetSubLocationItem(), &device.GetSubLocation()},
        {&device.GetCustomNameItem(), &device.GetCustomName()},
    };
    for (const auto& [itemName, value] : names) {
        if (itemName->GetText() == name) {
            value->Assign(item.GetValueList());
            m_frame->RepaintCaption();
            return;
        }
    }
}

void CParamViewEditor::WriteNow(CParameter& item, CComPort* port)
{
    if (port == nullptr)
        return;
    const std::unique_ptr<CChangeLog> changeLog = CChangeLog::FromOptions(ProgramOptions::Current());
    const bool newPassword = item.GetName() == CParamValue::kChangePasswordItem;
    platform::CSingleLock lock(&port->PortLock());
    if (!lock.Lock(kPortLockWaitMs)) {
        // The worker holds the port: the value stays stored and changed for a later write.
        IHost::Current().ShowSystemMessage(kBusyText, kNotConnectedCaption, SystemIcon::Warning);
        return;
    }
    // The port first, the page second, as the worker's reads take them.
    const std::unique_lock<std::recursive_mutex> page = LockGroup();
    if (!page.owns_lock()) {
        IHost::Current().ShowSystemMessage(kBusyText, kNotConnectedCaption, SystemIcon::Warning);
        return;
    }
    // The mask is the port's, which the worker's transactions read under the port lock.
    if (newPassword)
        port->PasswordMask().AddPasswordItem(CParamValue::kChangePasswordItem);
    const int written = item.WriteValue(port, kImmediateWriteMask, changeLog.get(), m_core.GetDocument()->GetDevice(),
                                        nullptr, nullptr);
    // A password the device refused is not the one to log in with.
    if (newPassword && written != 0 && !item.HasErrorMarkAt(0)) {
        CAccessState::Current().SetAccessPassword(Utf16ToUtf8(item.GetValueList().GetLine(0)));
        item.SetValue(0, u"0");
    }
}
