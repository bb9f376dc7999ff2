/*
 * Edits the settings of one gate through a dialog. The constructor creates the controls,
 * OnInitDialog fills them from the gate, and the change handlers only adjust other controls. The
 * gate is written in OnOK alone, so it keeps its old values until then. It is held by reference
 * and has to outlive the dialog.
 */
#include "groups/LogicPropertiesDlg.h"

#include "groups/LogicElementGroup.h"
#include "groups/LogicGate.h"
#include "groups/LogicInfoDlg.h"

#include "common/Utf8.h"

#include <array>
#include <cstdlib>
#include <string>

namespace {

// The type list, in the order the dialog shows it.
constexpr std::array<LogicCode, 10> kTypeOrder{kLogicAnd,   kLogicOr,    kLogicXor, kLogicInvAnd, kLogicInvOr,
                                               kLogicAndOr, kLogicOrAnd, kLogicRs,  kLogicRsD,    kLogicCt};

std::u16string Number(int32_t value)
{
    return Utf8ToUtf16(std::to_string(value));
}

// The leading integer of a text, 0 when there is none.
int32_t LeadingInteger(const std::u16string& text)
{
    const std::string utf8 = Utf16ToUtf8(text);
    return static_cast<int32_t>(std::strtol(utf8.c_str(), nullptr, 10));
}

} // namespace

CLogicPropertiesDlg::CLogicPropertiesDlg(CLogicGate& gate)
    : CDialogModel(kTemplateId, u"Function properties"), m_gate(gate)
{
    AddControl(kIdGeneral, DialogControlKind::Static, u"General");
    AddControl(kIdTypeLabel, DialogControlKind::Static, u"Type:");
    AddControl(kIdType, DialogControlKind::List);
    AddControl(kIdCountLabel, DialogControlKind::Static, u"Count setting:");
    AddControl(kIdCount, DialogControlKind::Edit);
    AddControl(kIdDelays, DialogControlKind::Static, u"Delay settings");
    AddControl(kIdTonLabel, DialogControlKind::Static, u"TON:");
    AddControl(kIdTon, DialogControlKind::Edit);
    AddControl(kIdTonUnit, DialogControlKind::Static, u"ms");
    AddControl(kIdTofLabel, DialogControlKind::Static, u"TOF:");
    AddControl(kIdTof, DialogControlKind::Edit);
    AddControl(kIdTofUnit, DialogControlKind::Static, u"ms");
    AddControl(kIdOutput, DialogControlKind::Static, u"Output settings");
    AddControl(kIdInverted, DialogControlKind::CheckBox, u"Inverted");
    AddControl(kIdInfo, DialogControlKind::Static, u"Info");
    AddControl(kIdInfoEnable, DialogControlKind::CheckBox, u"Enable info");
    // The same limit as in the info dialog, whose CharsLeftText is used here for the remaining
    // count.
    AddControl(kIdInfoText, DialogControlKind::Edit).maxLength = CLogicInfoDlg::kMaxChars;
    AddControl(kIdCharsLeft, DialogControlKind::Static);
    AddControl(kIdOk, DialogControlKind::Button, u"OK");
    AddControl(kIdCancel, DialogControlKind::Button, u"Cancel");
}

// The type and the info check must be set before the two update calls at the end, which read them
// back from the controls.
void CLogicPropertiesDlg::OnInitDialog()
{
    SetText(kIdTon, Number(m_gate.ton));
    SetText(kIdTof, Number(m_gate.tof));
    SetText(kIdCount, Number(m_gate.countSetting));
    SetCheck(kIdInverted, m_gate.invertedOutput);
    // A gate without an info element shows the check cleared and disabled, which also keeps the
    // text field empty and disabled.
    const CLogicElementGroup* info = m_gate.info;
    const bool enabled = info != nullptr && info->IsEnabled();
    SetCheck(kIdInfoEnable, enabled);
    SetText(kIdInfoText, enabled ? Utf8ToUtf16(info->Text()) : std::u16string());
    EnableControl(kIdInfoEnable, info != nullptr);
    ResetList(kIdType);
    for (std::size_t i = 0; i < kTypeOrder.size(); ++i) {
        AddListItem(kIdType, Utf8ToUtf16(FindLogicKind(kTypeOrder[i])->name));
        if (kTypeOrder[i] == m_gate.Kind())
            SetSelection(kIdType, static_cast<int>(i));
    }
    UpdateCountEnabling();
    UpdateInfoControls();
}

// Compares the shown text, so it depends on the counter kind being named exactly "CT" in the kind
// table.
void CLogicPropertiesDlg::UpdateCountEnabling()
{
    const bool counter = SelectedText(kIdType) == u"CT";
    EnableControl(kIdCount, counter);
    EnableControl(kIdCountLabel, counter);
}

// Clearing the check also drops the typed text; ticking it again starts with an empty field.
void CLogicPropertiesDlg::UpdateInfoControls()
{
    const bool on = IsChecked(kIdInfoEnable);
    EnableControl(kIdInfoText, on);
    EnableControl(kIdCharsLeft, on);
    if (!on) {
        SetText(kIdInfoText, {});
        SetText(kIdCharsLeft, {});
    } else {
        SetText(kIdCharsLeft, CLogicInfoDlg::CharsLeftText(Text(kIdInfoText)));
    }
}

// The info check is handled here and not passed on; every other command, OK and Cancel among them,
// goes to the base class.
void CLogicPropertiesDlg::OnCommand(int id)
{
    if (id == kIdInfoEnable)
        UpdateInfoControls();
    else
        CDialogModel::OnCommand(id);
}

void CLogicPropertiesDlg::OnSelChange(int id)
{
    if (id == kIdType)
        UpdateCountEnabling();
}

void CLogicPropertiesDlg::OnEditChange(int id)
{
    if (id == kIdInfoText)
        SetText(kIdCharsLeft, CLogicInfoDlg::CharsLeftText(Text(kIdInfoText)));
}

// Finds the kind by its shown name, so the names of the listed kinds must differ. A selection that
// matches none leaves the kind unchanged.
void CLogicPropertiesDlg::OnOK()
{
    const std::u16string type = SelectedText(kIdType);
    for (LogicCode code : kTypeOrder) {
        if (Utf8ToUtf16(FindLogicKind(code)->name) == type)
            m_gate.SetKind(code);
    }
    // Only the leading digits count: "250 ms" gives 250 and an empty field gives 0. The count
    // setting is stored for every kind, also while its field is disabled.
    m_gate.ton = LeadingInteger(Text(kIdTon));
    m_gate.tof = LeadingInteger(Text(kIdTof));
    m_gate.countSetting = LeadingInteger(Text(kIdCount));
    m_gate.invertedOutput = IsChecked(kIdInverted);
    if (m_gate.info != nullptr)
        m_gate.info->SetEnabledText(IsChecked(kIdInfoEnable), Utf16ToUtf8(Text(kIdInfoText)));
    EndDialog(kIdOk);
}
