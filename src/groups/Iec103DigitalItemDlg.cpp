/*
 * Edits one digital mapping line: a signal, its FUN and INF numbers and three flags. The selected
 * signal decides which flags can be set, so the check boxes are enabled anew on each change of
 * signal. The signal's list and code are kept in m_setup, from which OK writes them, while numbers
 * and flags are read from the controls.
 */
#include "groups/Iec103DigitalItemDlg.h"

#include "common/Utf8.h"
#include "groups/Iec103MappingLine.h"
#include "model/Parameter.h"

#include <cstdio>

namespace {

// Flags go by position, so "G-C" checks GI and Control but not Event; a string too short leaves
// the box unchecked.
bool FlagAt(const std::string& flags, std::size_t at, char flag)
{
    return at < flags.size() && flags[at] == flag;
}

} // namespace

CIec103DigitalItemDlg::CIec103DigitalItemDlg(Setup setup)
    : CDialogModel(kTemplateId, u"IEC-103 Digital Item"), m_setup(std::move(setup))
{
    AddControl(kIdItemLabel, DialogControlKind::Static, u"Item:");
    AddControl(kIdItem, DialogControlKind::List);
    AddControl(kIdFunLabel, DialogControlKind::Static, u"FUN:");
    AddControl(kIdFun, DialogControlKind::Edit);
    AddControl(kIdInfLabel, DialogControlKind::Static, u"INF:");
    AddControl(kIdInf, DialogControlKind::Edit);
    AddControl(kIdGi, DialogControlKind::CheckBox, u"GI");
    AddControl(kIdEvent, DialogControlKind::CheckBox, u"Event");
    AddControl(kIdControl, DialogControlKind::CheckBox, u"Control");
    AddControl(kIdOk, DialogControlKind::Button, u"OK");
    AddControl(kIdCancel, DialogControlKind::Button, u"Cancel");
    AddControl(kIdRemove, DialogControlKind::Button, u"Remove");
}

void CIec103DigitalItemDlg::OnInitDialog()
{
    const auto& signals = m_setup.signals;
    // There is no empty entry here, so the list position is the index into signals, as Selected
    // relies on.
    for (std::size_t k = 0; k < signals.size() && !signals[k].IsEnd(); ++k) {
        AddListItem(kIdItem, signals[k].name);
        // Both parts must match, since the same code may occur in more than one list.
        if (signals[k].list == m_setup.list && signals[k].code == m_setup.code)
            SetSelection(kIdItem, static_cast<int>(k));
    }
    SetText(kIdFun, Utf8ToUtf16(std::to_string(m_setup.fun)));
    SetText(kIdInf, Utf8ToUtf16(std::to_string(m_setup.inf)));
    SetCheck(kIdGi, FlagAt(m_setup.flags, 0, 'G'));
    SetCheck(kIdEvent, FlagAt(m_setup.flags, 1, 'E'));
    SetCheck(kIdControl, FlagAt(m_setup.flags, 2, 'C'));
    UpdateFlagControls();
}

const Iec103SignalEntry* CIec103DigitalItemDlg::Selected() const
{
    const int selected = Selection(kIdItem);
    if (selected < 0 || selected >= static_cast<int>(m_setup.signals.size()))
        return nullptr;
    const Iec103SignalEntry& entry = m_setup.signals[static_cast<std::size_t>(selected)];
    return entry.IsEnd() ? nullptr : &entry;
}

// Only enables or disables the boxes. A check mark may remain on a disabled box, which is why OnOK
// tests the allowed flags again.
void CIec103DigitalItemDlg::UpdateFlagControls()
{
    const Iec103SignalEntry* entry = Selected();
    EnableControl(kIdGi, entry != nullptr && entry->allowG);
    EnableControl(kIdEvent, entry != nullptr && entry->allowE);
    EnableControl(kIdControl, entry != nullptr && entry->allowC);
}

void CIec103DigitalItemDlg::OnSelChange(int id)
{
    if (id != kIdItem)
        return;
    // Without a valid selection the pair from the setup stays, so OK writes back a signal that the
    // table does not contain unchanged.
    if (const Iec103SignalEntry* entry = Selected()) {
        m_setup.list = entry->list;
        m_setup.code = entry->code;
    }
    UpdateFlagControls();
}

void CIec103DigitalItemDlg::OnOK()
{
    const Iec103SignalEntry* entry = Selected();
    const auto flag = [&](int id, bool allowed, char on) { return IsChecked(id) && allowed ? on : '-'; };
    char line[96];
    // Number 7 with FUN 160, INF 17, only GI set, list 1 and code 4 gives "007: F=160 I=017 T=D
    // E=G-- D=1/4". Each flag keeps its place, with '-' for one that is off, as FlagAt expects.
    std::snprintf(line, sizeof line, "%03d: F=%03d I=%03d T=D E=%c%c%c D=%d/%d", m_setup.number,
                  Iec103MappingEdit::EditNumber(Text(kIdFun)), Iec103MappingEdit::EditNumber(Text(kIdInf)), flag(kIdGi, entry && entry->allowG, 'G'),
                  flag(kIdEvent, entry && entry->allowE, 'E'), flag(kIdControl, entry && entry->allowC, 'C'),
                  m_setup.list, m_setup.code);
    if (m_setup.mapping != nullptr)
        m_setup.mapping->SetValueUtf8(m_setup.line, line);
    EndDialog(kIdOk);
}

void CIec103DigitalItemDlg::OnCommand(int id)
{
    if (id == kIdRemove) {
        OnRemove();
        return;
    }
    CDialogModel::OnCommand(id);
}

void CIec103DigitalItemDlg::OnRemove()
{
    // Without a mapping item, or when nothing was removed, the dialog stays open.
    if (m_setup.mapping != nullptr && Iec103MappingEdit::RemoveAfterSameType(m_setup.mapping->GetValueList(), m_setup.line, 'D'))
        EndDialog(kIdRemove);
}
