/*
 * Edits one analog mapping line through a list of ASDUs, two number fields and nine measurand
 * lists. The chosen ASDU decides both how many lists are enabled and which signal table fills
 * them, so changing it refills them all. OK turns the list positions back into signal codes and
 * writes the formatted line to the mapping item. Cancel leaves the mapping as it was, since the
 * controls alone hold the edits until then.
 */
#include "groups/Iec103AnalogItemDlg.h"

#include "common/Utf8.h"
#include "groups/Iec103MappingLine.h"
#include "model/Parameter.h"

#include <cstdio>

namespace {

constexpr std::string_view kFloatAsdu = "4";

} // namespace

CIec103AnalogItemDlg::CIec103AnalogItemDlg(Setup setup)
    : CDialogModel(kTemplateId, u"IEC-103 Analog Item"), m_setup(std::move(setup))
{
    AddControl(kIdGeneralLabel, DialogControlKind::Static, u"General:");
    AddControl(kIdAsduLabel, DialogControlKind::Static, u"ASDU:");
    AddControl(kIdAsdu, DialogControlKind::List);
    AddControl(kIdFunLabel, DialogControlKind::Static, u"FUN:");
    AddControl(kIdFun, DialogControlKind::Edit);
    AddControl(kIdInfLabel, DialogControlKind::Static, u"INF:");
    AddControl(kIdInf, DialogControlKind::Edit);
    AddControl(kIdMeasurandsLabel, DialogControlKind::Static, u"Measurands:");
    for (std::size_t slot = 0; slot < kIdMeasurands.size(); ++slot) {
        // Label ids count downwards: slot 0 is "1." at -10 and slot 8 is "9." at -18.
        AddControl(kIdFirstSlotLabel - static_cast<int>(slot), DialogControlKind::Static,
                   Utf8ToUtf16(std::to_string(slot + 1) + "."));
        AddControl(kIdMeasurands[slot], DialogControlKind::List);
    }
    AddControl(kIdOk, DialogControlKind::Button, u"OK");
    AddControl(kIdCancel, DialogControlKind::Button, u"Cancel");
    AddControl(kIdRemove, DialogControlKind::Button, u"Remove");
}

void CIec103AnalogItemDlg::OnInitDialog()
{
    const auto& asdus = Iec103MappingLine::AsduTexts();
    for (std::size_t i = 0; i < asdus.size(); ++i) {
        AddListItem(kIdAsdu, Utf8ToUtf16(asdus[i]));
        if (asdus[i] == m_setup.asdu)
            SetSelection(kIdAsdu, static_cast<int>(i));
    }
    SetText(kIdFun, Utf8ToUtf16(std::to_string(m_setup.fun)));
    SetText(kIdInf, Utf8ToUtf16(std::to_string(m_setup.inf)));
    // Must follow the ASDU selection, which sets the slot count and the table.
    FillMeasurandCombos();
}

const std::vector<Iec103SignalEntry>& CIec103AnalogItemDlg::Table() const
{
    return SelectedAsdu() == kFloatAsdu ? m_setup.floats : m_setup.integers;
}

std::string CIec103AnalogItemDlg::SelectedAsdu() const
{
    return Utf16ToUtf8(SelectedText(kIdAsdu));
}

// Resets all nine lists before filling the first ones, so slots the new ASDU lacks end up disabled
// with only the empty entry. Selections come from the codes in m_setup, so choices made before an
// ASDU change are not carried over.
void CIec103AnalogItemDlg::FillMeasurandCombos()
{
    for (int id : kIdMeasurands) {
        ResetList(id);
        AddListItem(id, u"");
        SetSelection(id, 0);
        EnableControl(id, false);
    }
    const int count = Iec103MappingLine::MeasurandCount(SelectedAsdu());
    const std::vector<Iec103SignalEntry>& table = Table();
    for (int slot = 0; slot < count; ++slot) {
        const int id = kIdMeasurands[static_cast<std::size_t>(slot)];
        EnableControl(id, true);
        // A slot beyond the stored codes gets -1 and normally stays on the empty entry.
        const int code = slot < static_cast<int>(m_setup.codes.size()) ? m_setup.codes[static_cast<std::size_t>(slot)] : -1;
        for (std::size_t k = 0; k < table.size() && !table[k].IsEnd(); ++k) {
            AddListItem(id, table[k].name);
            // The empty entry takes position 0, so table entry k sits at k + 1.
            if (table[k].code == code)
                SetSelection(id, static_cast<int>(k) + 1);
        }
    }
}

void CIec103AnalogItemDlg::OnSelChange(int id)
{
    if (id == kIdAsdu)
        FillMeasurandCombos();
}

void CIec103AnalogItemDlg::OnOK()
{
    const std::string asdu = SelectedAsdu();
    const std::vector<Iec103SignalEntry>& table = Table();
    const int list = table.empty() ? -1 : table.front().list;
    // Undoes that shift: position 3 reads table entry 2, while position 0 or no selection gives
    // kNoMeasurand.
    const auto slotCode = [&](int slot) {
        const int selected = Selection(kIdMeasurands[static_cast<std::size_t>(slot)]);
        return selected >= 1 && selected <= static_cast<int>(table.size()) ? table[static_cast<std::size_t>(selected - 1)].code
                                                                           : Iec103MappingLine::kNoMeasurand;
    };
    char text[96];
    std::snprintf(text, sizeof text, "%d: F=%d I=%d T=A ASDU=%s D=%d/%d", m_setup.number, Iec103MappingEdit::EditNumber(Text(kIdFun)),
                  Iec103MappingEdit::EditNumber(Text(kIdInf)), asdu.c_str(), list, slotCode(0));
    std::string line = text;
    // The first code is already in the line, so the loop starts at slot 1. With a count of 3, list
    // 2 and codes 5, 7 and 9, the line ends in "D=2/5,7,9".
    const int count = Iec103MappingLine::MeasurandCount(asdu);
    for (int slot = 1; slot < count; ++slot)
        line += "," + std::to_string(slotCode(slot));
    if (m_setup.mapping != nullptr)
        m_setup.mapping->SetValueUtf8(m_setup.line, line);
    EndDialog(kIdOk);
}

void CIec103AnalogItemDlg::OnCommand(int id)
{
    if (id == kIdRemove) {
        OnRemove();
        return;
    }
    CDialogModel::OnCommand(id);
}

void CIec103AnalogItemDlg::OnRemove()
{
    // The dialog closes only when the line was removed; otherwise it stays open.
    if (m_setup.mapping != nullptr && Iec103MappingEdit::RemoveAfterSameType(m_setup.mapping->GetValueList(), m_setup.line, 'A'))
        EndDialog(kIdRemove);
}
