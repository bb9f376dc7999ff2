/*
 * Lets the user change a device's setup options and writes the changed ones, restarting the device
 * if a written option needs it. ReadItems must run first, as it sets the port and fills the
 * options that OnInitDialog shows. The level from CheckPassword decides which lists are enabled
 * and, on OK, which options are written. OnOK then drives WriteOptions, Reboot and a final
 * password check, and GetLevel and GetPassword report the result to the caller.
 */
#include "shell/DeviceSetupDlg.h"

#include "comm/AccessState.h"
#include "comm/ComPort.h"
#include "common/Host.h"
#include "common/MessageCatalog.h"
#include "common/ProgressLogDlg.h"
#include "common/Utf8.h"
#include "platform/Clock.h"
#include "platform/Pump.h"

#include <algorithm>

namespace {

// How often the waits look at the Stop button and move the bar.
constexpr uint32_t kWaitSliceMs = 100;
constexpr int kProgressSteps = 10;

bool Succeeded(int result)
{
    return result == kTransactDone || result == kTransactRetried;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

CDeviceSetupDlg::CDeviceSetupDlg() : CDialogModel(kTemplateId, u"Device Setup")
{
    DialogControl& edit = AddControl(kIdPassword, DialogControlKind::Edit);
    edit.password = true;
    // The port keeps no longer password: a longer one would not be the one sent.
    edit.maxLength = static_cast<int>(CAccessState::kLongestPassword);
    AddControl(kIdOpenPassword, DialogControlKind::Button, u"Open password");
    AddControl(kIdAllowReboot, DialogControlKind::CheckBox, u"Allow reboot");
    for (const OptionInfo& option : kOptions)
        AddControl(option.listId, DialogControlKind::List);
    AddControl(kIdPacketLabel, DialogControlKind::Static, std::u16string(kOptions[kExtLan].label));
    AddControl(kIdProgress, DialogControlKind::Static);
    AddControl(kIdStep, DialogControlKind::Static);
    AddControl(kIdOk, DialogControlKind::Button, u"OK");
    AddControl(kIdCancel, DialogControlKind::Button, u"Cancel");
}

bool CDeviceSetupDlg::ReadItems(CComPort& port, CProgressLogDlg* progress, bool serviceMode)
{
    m_port = &port;
    m_progress = progress;
    m_serviceMode = serviceMode;
    // Clears what an earlier run left, so an item that is skipped or cannot be read now stays
    // invalid and gets an empty, disabled list.
    for (CDeviceSetupOption& option : m_options)
        option.Invalidate();
    m_levelIndex = 0;
    m_failed = false;
    for (size_t i = 0; i < kOptionCount; ++i) {
        if (serviceMode && !kOptions[i].alwaysRead)
            continue;
        // Asked before each item, so a stop takes effect before the next read; the return at the
        // end catches one that came during the last.
        if (UserStopped())
            return false;
        ItemDescription description;
        if (port.ReadItemDescription(kOptions[i].item, description, nullptr))
            m_options[i].SetDescription(std::move(description));
    }
    return !UserStopped();
}

bool CDeviceSetupDlg::UserStopped() const
{
    return (m_progress != nullptr && m_progress->IsCancelled()) || (m_port != nullptr && m_port->IsCancelled());
}

int CDeviceSetupDlg::GetLevel() const
{
    // An index other than operator or configurator, even one above configurator, is reported as
    // user.
    switch (m_levelIndex) {
    case CDeviceSetupOption::kLevelOperator: return kAccessOperator;
    case CDeviceSetupOption::kLevelConfigurator: return kAccessConfigurator;
    default: return kAccessUser;
    }
}

int CDeviceSetupDlg::GetPassword(std::string& password) const
{
    // Gives -1 after a failed password check, 0 when there is no password of the user's own to
    // pass on, and 1 with the password filled in. The argument is left untouched in the first two
    // cases.
    if (m_failed)
        return -1;
    if (m_password.empty() || m_password == CAccessState::DefaultDevicePassword() ||
        m_password == CAccessState::CalibrationPassword())
        return 0;
    password = m_password;
    return 1;
}

void CDeviceSetupDlg::OnInitDialog()
{
    // The lists must be filled before EnableOptions, which keeps a list without a selection
    // disabled.
    for (size_t i = 0; i < kOptionCount; ++i)
        LoadChoices(i);
    m_ownPassword.reset();
    if (m_serviceMode) {
        m_ownPassword = CAccessState::CalibrationPassword();
        SetText(kIdPassword, {});
        EnableControl(kIdPassword, false);
        // Set before EnableOptions, which reads this box to decide on the options that need a
        // restart.
        SetCheck(kIdAllowReboot, true);
        EnableControl(kIdOpenPassword, false);
        // CheckPassword gives -1 on a refused password; max turns that into the lowest level.
        EnableOptions(std::max(0, CheckPassword()));
    } else {
        EnableOptions(CDeviceSetupOption::kLevelUser);
    }
    SetFocus(kIdPassword);
}

void CDeviceSetupDlg::LoadChoices(size_t index)
{
    const int listId = kOptions[index].listId;
    CDeviceSetupOption& option = m_options[index];
    ResetList(listId);
    if (!option.IsValid()) {
        EnableControl(listId, false);
        if (index == kExtLan)
            EnableControl(kIdPacketLabel, false);
        return;
    }
    option.LoadChoices();
    for (const std::u16string& choice : option.Choices())
        AddListItem(listId, choice);
    SetSelection(listId, option.Selection());
}

void CDeviceSetupDlg::EnableOptions(int level)
{
    // Kept for EnableLanguage, which also runs alone when another packet is picked.
    m_enabledLevel = level;
    const bool allowReboot = IsChecked(kIdAllowReboot);
    for (size_t i = 0; i < kOptionCount; ++i) {
        const CDeviceSetupOption& option = m_options[i];
        const int listId = kOptions[i].listId;
        // A list is enabled when its item was read, it has a selection, the level suffices and,
        // for an option that needs a restart, restarts are allowed.
        const bool on = option.IsValid() && Selection(listId) != CDeviceSetupOption::kNoSelection &&
                        level >= option.RequiredLevel() && (allowReboot || !option.NeedsBoot());
        EnableControl(listId, on);
    }
    // The label and the language come after the loop: the label copies the state just given to the
    // packet list, and EnableLanguage overrides what the loop set for the language list.
    EnableControl(kIdPacketLabel, IsControlEnabled(kOptions[kExtLan].listId));
    EnableLanguage();
}

// The language follows the packet while one is chosen, and the service mode leaves it alone.
void CDeviceSetupDlg::EnableLanguage()
{
    const int languageList = kOptions[kLanguage].listId;
    const CDeviceSetupOption& language = m_options[kLanguage];
    const int packet = Selection(kOptions[kExtLan].listId);
    // The conditions of EnableOptions plus two more: no service mode, and a packet selection of 0
    // or below. A packet at index 1 or higher disables the language list.
    const bool on = language.IsValid() && Selection(languageList) != CDeviceSetupOption::kNoSelection &&
                    m_enabledLevel >= language.RequiredLevel() &&
                    (IsChecked(kIdAllowReboot) || !language.NeedsBoot()) && !m_serviceMode && packet <= 0;
    EnableControl(languageList, on);
}

void CDeviceSetupDlg::OnCommand(int id)
{
    if (id == kIdOpenPassword)
        OnOpenPassword();
    else if (id == kIdAllowReboot)
        EnableOptions(std::max(0, m_levelIndex));
    else
        CDialogModel::OnCommand(id);
}

void CDeviceSetupDlg::OnSelChange(int id)
{
    if (id == kOptions[kExtLan].listId)
        EnableLanguage();
}

void CDeviceSetupDlg::OnOpenPassword()
{
    // Read before CheckPassword, which overwrites m_levelIndex.
    const int before = m_levelIndex;
    const int level = std::max(0, CheckPassword());
    // Reloading puts the lists back to the options' stored selections. When the level stays the
    // same it is skipped, and what the user has picked so far remains.
    if (level != before) {
        for (size_t i = 0; i < kOptionCount; ++i)
            LoadChoices(i);
    }
    // Restarts are for the configurator and above; the check follows before the lists do.
    const bool mayReboot = level >= CDeviceSetupOption::kLevelConfigurator;
    EnableControl(kIdAllowReboot, mayReboot);
    if (!mayReboot)
        SetCheck(kIdAllowReboot, false);
    EnableOptions(level);
}

std::string CDeviceSetupDlg::PasswordText() const
{
    // A password set by the dialog itself wins over the edit, and an empty edit stands for the
    // default device password.
    if (m_ownPassword)
        return *m_ownPassword;
    std::string text = Utf16ToUtf8(Text(kIdPassword));
    if (text.empty())
        return CAccessState::DefaultDevicePassword();
    // The limit counts UTF-8 bytes, not typed characters.
    return text.substr(0, std::min(text.size(), kLongestPassword));
}

int CDeviceSetupDlg::CheckPassword()
{
    // Reset first, so that each early return leaves the lowest level behind.
    m_levelIndex = 0;
    m_password = PasswordText();
    // A password that cannot be sent or is refused gives a message, sets m_failed and returns -1.
    // The later failures return 0 instead, so the caller goes on at the lowest level.
    if (m_port == nullptr || m_port->SendPassword(m_password) == 0) {
        IHost::Current().AskMessage(kMsgIncorrectPassword, 0, {});
        m_failed = true;
        return -1;
    }
    m_failed = false;
    const int granted = m_port->GetEnumIndex("AccessLevel", nullptr);
    if (granted < 0)
        return 0;
    // The default password needs no login; any other must also pass Login before the granted level
    // counts.
    if (m_password != CAccessState::DefaultDevicePassword() && !m_port->Login(m_password, nullptr))
        return 0;
    m_levelIndex = granted;
    return granted;
}

void CDeviceSetupDlg::OnOK()
{
    if (UserStopped()) {
        EndDialog(kIdCancel);
        return;
    }
    // The choices are copied into the options now, before the waits further down pump messages,
    // and IsChanged below judges by these copies.
    for (size_t i = 0; i < kOptionCount; ++i) {
        if (m_options[i].IsValid())
            m_options[i].SetSelection(Selection(kOptions[i].listId));
    }
    EnableOptions(CDeviceSetupOption::kLevelUser);
    EnableControl(kIdOk, false);
    EnableControl(kIdCancel, false);
    SetProgressRange(kIdProgress, 0, kProgressSteps);
    SetText(kIdStep, u"1/4");

    // The password is checked again because the user may have edited it since "Open password" or
    // never pressed that button. On a refusal nothing is written.
    const int level = CheckPassword();
    if (level < 0) {
        EndDialog(kIdCancel);
        return;
    }
    const bool changed = std::ranges::any_of(m_options, [](const CDeviceSetupOption& o) { return o.IsChanged(); });
    // WriteOptions returns true only when a successful write needs a restart, so other changes end
    // without one.
    if (changed && WriteOptions(level))
        Reboot();

    SetText(kIdStep, u"4/4");
    // A device opened at the calibration level is let down to its lowest level again.
    if (CheckPassword() > CDeviceSetupOption::kLevelConfigurator) {
        // Takes the place of the edit's text in PasswordText, so the next check sends the default
        // password.
        m_ownPassword = CAccessState::DefaultDevicePassword();
        CheckPassword();
    }
    EndDialog(kIdOk);
}

bool CDeviceSetupDlg::WriteOptions(int level)
{
    const bool allowReboot = IsChecked(kIdAllowReboot);
    bool needsBoot = false;
    for (size_t i = 0; i < kOptionCount; ++i) {
        SetProgressPos(kIdProgress, static_cast<int>(i));
        const CDeviceSetupOption& option = m_options[i];
        // Repeats the tests behind the enabled lists, but with the level granted on OK, which can
        // differ from the one the lists were enabled for.
        if (!option.IsValid() || !option.IsChanged() || (option.NeedsBoot() && !allowReboot) ||
            level < option.RequiredLevel())
            continue;
        const std::optional<std::string> command = OptionCommand(i);
        if (!command)
            continue;
        // A write that failed is logged by the transaction and does not count for the restart.
        if (Succeeded(m_port->Command(*command, nullptr, kStandardPrompt, true, m_progress)) && option.NeedsBoot())
            needsBoot = true;
    }
    return needsBoot;
}

std::optional<std::string> CDeviceSetupDlg::OptionCommand(size_t index) const
{
    const CDeviceSetupOption& option = m_options[index];
    const int selection = option.Selection();
    // A selection that is negative, above the last written index or beyond the choices gives no
    // command, and WriteOptions passes over that option.
    if (selection < 0 || selection > kLastWrittenSelection || static_cast<size_t>(selection) >= option.Choices().size())
        return std::nullopt;
    const std::string text = Utf16ToUtf8(option.Choices()[static_cast<size_t>(selection)]);
    const bool numberText = !text.empty() && IsDigit(text.front()) && IsDigit(text.back());
    // Packet and voltage mode are sent as text, the others as an index: the third choice becomes
    // "=#2". For kApplOption the text is sent when it begins and ends with a digit, so "50" goes
    // as "=50"; the characters between are not tested.
    const bool byText = index == kExtLan || index == kVoltageMode || (index == kApplOption && numberText);
    const std::string head = "s " + std::string(kOptions[index].item) + "=";
    return byText ? head + text : head + "#" + std::to_string(selection);
}

void CDeviceSetupDlg::Reboot()
{
    SetText(kIdStep, u"2/4");
    SetProgressRange(kIdProgress, 0, static_cast<int>(kAllowWaitMs));
    const int allowed = CountResetAllowed();
    SetText(kIdStep, u"3/4");
    // Without enough permissions from the device there is no reset, and the port stays open.
    if (allowed < kAllowAnswersNeeded)
        return;
    m_port->ResetDevice(m_progress);
    // The port is closed while the device starts and opened again after the wait.
    m_port->Close();
    SetProgressRange(kIdProgress, 0, static_cast<int>(kStartWaitMs));
    SetProgressPos(kIdProgress, 0);
    // The result is not used: a stop in the progress log merely shortens the wait, and the port is
    // opened again in either case.
    WaitWithProgress(kStartWaitMs, platform::TickCount());
    m_port->Open({}, 0, m_progress);
    if (m_password == CAccessState::CalibrationPassword())
        m_port->FindDeviceBaudRate(m_progress);
}

int CDeviceSetupDlg::CountResetAllowed()
{
    const uint32_t start = platform::TickCount();
    int allowed = 0;
    while (allowed < kAllowAnswersNeeded && !platform::TicksElapsed(start, kAllowWaitMs)) {
        // Waits before each question, the first included. A refusal does not set the count back,
        // so the permissions need not follow one another directly.
        if (!WaitWithProgress(kAllowPollMs, start))
            break;
        if (m_port->IsResetAllowed(nullptr) > 0)
            ++allowed;
    }
    return allowed;
}

bool CDeviceSetupDlg::WaitWithProgress(uint32_t ms, uint32_t startTick)
{
    // Two start times are in play: begin measures this wait, while startTick drives the bar, so
    // the bar runs on over the repeated waits of CountResetAllowed.
    const uint32_t begin = platform::TickCount();
    for (;;) {
        SetProgressPos(kIdProgress, static_cast<int>(platform::TicksSince(startTick)));
        const uint32_t waited = platform::TicksSince(begin);
        // Tested before the stop, so a wait that has run its full time counts as complete; it also
        // keeps ms - waited below from wrapping round.
        if (waited >= ms)
            return true;
        // A closed port counts as aborted: only an open one's abort stops the wait.
        if ((m_progress != nullptr && m_progress->IsCancelled()) || (m_port->IsOpen() && m_port->IsAborted()))
            return false;
        // Pumping keeps the window and its Stop button alive. The last slice is cut to the time
        // left: 250 ms is waited as about 100, 100 and 50.
        platform::PumpFor(std::min(kWaitSliceMs, ms - waited));
    }
}
