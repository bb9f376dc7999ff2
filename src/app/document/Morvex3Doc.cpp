// CMorvex3Doc: its state, clearing, the framework's operations and the save question.

#include "app/document/Morvex3Doc.h"

#include "common/Host.h"
#include "common/MessageCatalog.h"
#include "common/Utf8.h"
#include "model/ParamGroup.h"
#include "platform/Clock.h"
#include "records/Recorder.h"
#include "shell/FrameServices.h"

#include <array>

namespace {

// The flags of the save question: Yes/No/Cancel or Yes/No, with the question icon.
constexpr uint32_t kYesNoCancel = 3;
constexpr uint32_t kYesNo = 4;
constexpr uint32_t kQuestionIcon = 0x20;

shell::IFrameServices& Frame()
{
    return shell::IFrameServices::Current();
}

} // namespace

CMorvex3Doc::CMorvex3Doc()
{
    auto recorder = std::make_unique<CRecorder>();
    m_recorder = recorder.get();
    m_device.SetRecorder(std::move(recorder));
    m_device.AddObserver(this);
}

CMorvex3Doc::~CMorvex3Doc()
{
    m_device.RemoveObserver(this);
}

// --- State ---------------------------------------------------------------------------------------

void CMorvex3Doc::SetUntitled()
{
    m_untitled.store(true);
    m_saved.store(false);
}

void CMorvex3Doc::SetSavedAndUntitled(bool untitled)
{
    m_saved.store(false);
    m_untitled.store(untitled);
}

void CMorvex3Doc::SetPathName(const QString& path, bool addToRecentFiles)
{
    m_path = path;
    if (addToRecentFiles && m_recentFiles && !path.isEmpty())
        m_recentFiles(path);
}

void CMorvex3Doc::NoteEdit()
{
    m_saved.store(false);
    m_modified.store(true);
    m_lastEdit.store(platform::TickCount());
}

void CMorvex3Doc::TouchUserActivity()
{
    m_userActivity.store(platform::TickCount());
}

CDevice* CMorvex3Doc::GetDevice() const
{
    return IsEmpty() ? nullptr : const_cast<CDevice*>(&m_device);
}

int CMorvex3Doc::GetCurrentGroupIndex() const
{
    const int group = m_currentGroup.load();
    return group > kHighestGroup ? -1 : group;
}

// --- The framework's operations ------------------------------------------------------------------

bool CMorvex3Doc::DisconnectFrame()
{
    if (Frame().IsConnected())
        Frame().DisconnectDevice();
    return !Frame().IsConnected();
}

bool CMorvex3Doc::OnNewDocument()
{
    if (!IsEmpty() && !DisconnectFrame())
        return false;
    m_path.clear();
    m_modified.store(false);
    m_saved.store(false);
    m_untitled.store(false);
    return true;
}

bool CMorvex3Doc::CanCloseFrame()
{
    if (Frame().IsBusy())
        return false;
    return SaveModified();
}

bool CMorvex3Doc::SaveModified()
{
    if (!IsEmpty() && !PromptSaveChanges(false))
        return false;
    if (!DisconnectFrame())
        return false;
    return Frame().PromptSaveRecord(true);
}

bool CMorvex3Doc::HoldsUnsavedChanges() const
{
    // A model read from the device and left as it was is the device's: nothing of it is lost.
    return !IsEmpty() && !IsSaved() && IsModified();
}

bool CMorvex3Doc::PromptSaveChanges(bool withoutCancel)
{
    // One rule for every way out (Close, Exit, Read All, Open, New), whatever the access level:
    // after a failed reconnect it is the user's, and the edits would go unasked.
    if (!HoldsUnsavedChanges())
        return true;
    const int code = IsUntitled() ? kMsgSaveNewDocument : kMsgSaveChanges;
    const int answer = IHost::Current().AskMessage(code, kQuestionIcon | (withoutCancel ? kYesNo : kYesNoCancel), {});
    if (answer == kResultNo) {
        m_saved.store(true);
        return true;
    }
    if (answer != kResultYes)
        return false;
    OnFileSave();
    return IsSaved();
}

void CMorvex3Doc::ClearDocument()
{
    if (!m_viewsUninitialised) {
        if (!DisconnectFrame())
            return;
        Frame().EmptyDocumentViews();
    }
    m_viewsUninitialised = false;
    m_empty.store(true);
    m_saved.store(false);
    // The edits went with the model.
    m_modified.store(false);
    m_untitled.store(false);
    m_currentGroup = kGroupAfterClear;
    m_device.Clear();
}

void CMorvex3Doc::DiscardModel()
{
    m_device.Clear();
    m_empty.store(true);
}

bool CMorvex3Doc::HasFinnishDeviceTexts() const
{
    for (const char* name : {"Date", "DateStyle", "LCD_Contrast", "ApplTemperature"}) {
        const CParameter* item = m_device.FindParam(name);
        if (item == nullptr)
            continue;
        const std::u16string description = Utf8ToUtf16(item->GetDescription());
        if (description.size() > 1 && description[1] == u'\u00E4')
            return true;
    }
    return false;
}
