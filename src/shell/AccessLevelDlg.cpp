/*
 * Lets the user choose one of three access levels and back the choice with a password. The chosen
 * level lives in the shared CAccessState and not in the dialog: Init puts it there, OnInitDialog
 * turns it into a checked button, SelectLevel rewrites it, and OnOK reads it back. OnOK then
 * compares with the stored password when there is no port, or sends the password to the device
 * when there is one. m_failed carries the outcome past the end of the dialog, and Init has to run
 * before the dialog opens.
 */
#include "shell/AccessLevelDlg.h"

#include "comm/AccessState.h"
#include "comm/ComPort.h"
#include "common/Utf8.h"
#include "shell/DecimalText.h"
#include "shell/DefaultPasswords.h"
#include "shell/ProgramWarning.h"

CAccessLevelDlg::CAccessLevelDlg() : CDialogModel(kTemplateId, u"Select Accesslevel")
{
    AddControl(kIdConfigurator, DialogControlKind::Button, u"CONFIGURATOR");
    AddControl(kIdOperator, DialogControlKind::Button, u"OPERATOR");
    AddControl(kIdUser, DialogControlKind::Button, u"USER");
    AddControl(kIdPasswordLabel, DialogControlKind::Static, u"Password:");
    DialogControl& edit = AddControl(kIdPassword, DialogControlKind::Edit);
    edit.password = true;
    edit.maxLength = kLongestTypedPassword;
    AddControl(kIdApply, DialogControlKind::Button, u"Apply");
    AddControl(kIdCancel, DialogControlKind::Button, u"Cancel");
}

void CAccessLevelDlg::Init(int level, std::optional<std::string_view> configuratorPassword,
                           std::optional<std::string_view> operatorPassword, CComPort* port)
{
    CAccessState& state = CAccessState::Current();
    state.SetAccessLevel(level);
    // A password that is not given leaves the stored one as it is; one given empty is still passed
    // on.
    if (configuratorPassword)
        state.SetConfiguratorPassword(*configuratorPassword);
    if (operatorPassword)
        state.SetOperatorPassword(*operatorPassword);
    m_port = port;
}

void CAccessLevelDlg::OnInitDialog()
{
    for (const int id : {kIdConfigurator, kIdOperator, kIdUser})
        SetCheck(id, false);
    const int level = CAccessState::Current().Level();
    // Going through OnCommand sets the check marks, the edit and the level just as a click would;
    // a level other than operator or configurator lands on USER.
    OnCommand(level == kAccessOperator ? kIdOperator : level == kAccessConfigurator ? kIdConfigurator : kIdUser);
    SetFocus(kIdPassword);
}

void CAccessLevelDlg::OnCommand(int id)
{
    switch (id) {
    case kIdConfigurator:
        SelectLevel(id, kAccessConfigurator, true, Utf8ToUtf16(IDefaultPasswords::Current().DefaultConfigPassword()));
        break;
    case kIdOperator:
        SelectLevel(id, kAccessOperator, true, Utf8ToUtf16(IDefaultPasswords::Current().DefaultOperatorPassword()));
        break;
    case kIdUser:
        SelectLevel(id, kAccessUser, false, {});
        break;
    default:
        CDialogModel::OnCommand(id);
        break;
    }
}

void CAccessLevelDlg::SelectLevel(int buttonId, int level, bool writable, std::u16string proposed)
{
    for (const int id : {kIdConfigurator, kIdOperator, kIdUser})
        SetCheck(id, id == buttonId);
    SetReadOnly(kIdPassword, !writable);
    CAccessState::Current().SetAccessLevel(level);
    SetText(kIdPassword, std::move(proposed));
}

void CAccessLevelDlg::OnOK()
{
    CAccessState& state = CAccessState::Current();
    std::string password = Utf16ToUtf8(Text(kIdPassword));
    // The edit is read-only and proposed empty for this level, so the default device password is
    // used instead.
    if (state.Level() == kAccessUser)
        password = CAccessState::DefaultDevicePassword();
    const std::string item = state.PasswordItem();
    std::string command;
    // Both parts are needed, also without a port, where the command is built but not sent.
    if (!password.empty() && !item.empty()) {
        command = "s " + item + "=" + password;
        // Clears the failure of an earlier attempt, since a refused password can leave the dialog
        // open for another.
        m_failed = false;
    } else {
        m_failed = true;
    }

    if (m_failed) {
        ShowEmptyPasswordWarning();
        return;
    }
    if (m_port == nullptr)
        ApplyOffline(password);
    else
        ApplyOnline(command, password);
}

// The stored password of the level, compared as a number: a typed text that is no number is
// refused as such, and one that is never equals.
void CAccessLevelDlg::ApplyOffline(const std::string& password)
{
    const CAccessState& state = CAccessState::Current();
    const int level = state.Level();
    if (level == kAccessUser) {
        EndDialog(kIdOk);
        return;
    }
    if (!DecimalDigits(password).has_value()) {
        m_failed = true;
        ShowProgramWarning(kNotANumberText);
        return;
    }
    const std::string stored = level == kAccessOperator ? state.OperatorPassword() : state.ConfiguratorPassword();
    if (!SameDecimalNumber(password, stored)) {
        m_failed = true;
        ShowProgramWarning(kIncorrectPasswordText);
        return;
    }
    EndDialog(kIdOk);
}

void CAccessLevelDlg::ApplyOnline(const std::string& command, const std::string& password)
{
    // The line carries a password to an item the port may not know yet: the trace masks it whole.
    m_port->MarkNextLineAsPassword();
    const int result = m_port->Transact(command, nullptr, kStandardPrompt, false, nullptr);
    // The dialog stays open and the user can apply again.
    if (result == kTransactCancelled)
        return;
    if (result == kTransactDone || result == kTransactRetried) {
        // An answer to the command does not prove the login, so the access level is checked
        // afterwards; granted counts only when the port reports no error.
        const bool granted = m_port->CheckAccessLevel();
        if (m_port->HasError()) {
            m_failed = true;
            EndDialog(kIdCancel);
            return;
        }
        if (granted) {
            CAccessState::Current().SetAccessPassword(password);
            EndDialog(kIdOk);
            return;
        }
    }
    // Refused: the device goes back to its lowest level before the user hears of it.
    m_port->SendDefaultPassword();
    ShowProgramWarning(kIncorrectPasswordText);
    // Without a port error the dialog stays open for another try; with one it ends as failed.
    if (m_port->HasError()) {
        m_failed = true;
        EndDialog(kIdCancel);
    }
}

void CAccessLevelDlg::ShowEmptyPasswordWarning() const
{
    if (m_warnEmpty)
        ShowProgramWarning(kEmptyPasswordText);
}

void CAccessLevelDlg::OnCancel()
{
    // An earlier OnOK may have cleared the flag, so cancelling has to set it again.
    m_failed = true;
    EndDialog(kIdCancel);
}
