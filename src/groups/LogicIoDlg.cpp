/*
 * Lets the user move items between a list of available ones and a working copy of the selection.
 * Both list boxes are filled in the order of their vectors, so a selected line's index is also the
 * index into the vector; each change to the working copy therefore refills its list. The gate's
 * own limit is applied only in OnOK. The items are held as plain pointers, must not be null and
 * must outlive the dialog.
 */
#include "groups/LogicIoDlg.h"

#include "common/Host.h"
#include "common/Utf8.h"
#include "model/Parameter.h"

#include <algorithm>
#include <string>

namespace {

std::u16string Shown(const CParameter& item)
{
    return Utf8ToUtf16(item.GetDescription());
}

} // namespace

CLogicIoDlg::CLogicIoDlg(Mode mode, std::vector<CParameter*> available, std::vector<CParameter*> selected,
                         std::size_t capacity)
    : CDialogModel(kTemplateId, u"Function IO selection"), m_mode(mode), m_available(std::move(available)),
      m_selected(std::move(selected)), m_capacity(std::min(capacity, kMaxEntries))
{
    if (m_selected.size() > kMaxEntries)
        m_selected.resize(kMaxEntries);
    const bool inputs = mode == Mode::Inputs;
    AddControl(kIdAvailableLabel, DialogControlKind::Static, inputs ? u"Input signals available" : u"Outputs available");
    AddControl(kIdSelectedLabel, DialogControlKind::Static, inputs ? u"Selected input signals" : u"Selected outputs");
    AddControl(kIdAvailable, DialogControlKind::List).multiSelect = true;
    AddControl(kIdSelected, DialogControlKind::List).multiSelect = true;
    AddControl(kIdAdd, DialogControlKind::Button, u"Add >>");
    AddControl(kIdRemove, DialogControlKind::Button, u"Remove <<");
    AddControl(kIdOk, DialogControlKind::Button, u"OK");
    AddControl(kIdCancel, DialogControlKind::Button, u"Cancel");
}

void CLogicIoDlg::OnInitDialog()
{
    ResetList(kIdAvailable);
    for (const CParameter* item : m_available)
        AddListItem(kIdAvailable, Shown(*item));
    FillSelected();
}

void CLogicIoDlg::FillSelected()
{
    ResetList(kIdSelected);
    for (const CParameter* item : m_selected)
        AddListItem(kIdSelected, Shown(*item));
}

void CLogicIoDlg::OnCommand(int id)
{
    if (id == kIdAdd)
        Add();
    else if (id == kIdRemove)
        Remove();
    else
        CDialogModel::OnCommand(id);
}

// Items already selected are skipped, as are those beyond kMaxEntries; the rest go to the end in
// list order.
void CLogicIoDlg::Add()
{
    for (int index : Selections(kIdAvailable)) {
        CParameter* item = m_available[static_cast<std::size_t>(index)];
        if (m_selected.size() < kMaxEntries && std::find(m_selected.begin(), m_selected.end(), item) == m_selected.end())
            m_selected.push_back(item);
    }
    SetSelections(kIdAvailable, {});
    FillSelected();
}

void CLogicIoDlg::Remove()
{
    // The pointers are collected first, because erasing while walking the indexes would shift the
    // later ones.
    std::vector<CParameter*> removed;
    for (int index : Selections(kIdSelected))
        removed.push_back(m_selected[static_cast<std::size_t>(index)]);
    SetSelections(kIdSelected, {});
    std::erase_if(m_selected, [&](CParameter* item) {
        return std::find(removed.begin(), removed.end(), item) != removed.end();
    });
    FillSelected();
}

void CLogicIoDlg::OnOK()
{
    // With a capacity of 31 and 33 items selected, the last two are dropped, the message names 31,
    // and the dialog still closes with OK.
    if (m_selected.size() > m_capacity) {
        m_selected.resize(m_capacity);
        const std::string text =
            std::string(kCutTextBefore) + std::to_string(m_capacity) + std::string(kCutTextAfter);
        IHost::Current().ShowSystemMessage(text, "Function IO selection", SystemIcon::Warning);
    }
    EndDialog(kIdOk);
}
