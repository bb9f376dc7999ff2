/*
 * Shows one unit's data and turns the choices made back into the unit's text line. The constructor
 * creates the controls, OnInitDialog fills them from m_setup, and OnOK reads the lists through
 * SelectedEntry and writes to the parameter that m_setup points to. A list's row number is also
 * the index into the entry vector it was filled from, so these vectors must stay unchanged while
 * the dialog is open.
 */
#include "groups/ArcUnitDlg.h"

#include "common/Utf8.h"
#include "model/Parameter.h"

#include <cstdio>

CArcUnitDlg::CArcUnitDlg(Setup setup) : CDialogModel(kTemplateId, u"ArcQXM Unit Configurator"), m_setup(std::move(setup))
{
    AddControl(kIdInfoFrame, DialogControlKind::Static, u"QXM UNIT Information");
    AddControl(kIdTypeLabel, DialogControlKind::Static, u"Type:");
    AddControl(kIdType, DialogControlKind::Edit);
    AddControl(kIdAddressLabel, DialogControlKind::Static, u"Address:");
    AddControl(kIdAddress, DialogControlKind::Edit);
    AddControl(kIdChannelsLabel, DialogControlKind::Static, u"Channels:");
    AddControl(kIdChannels, DialogControlKind::Edit);
    AddControl(kIdSchemeFrame, DialogControlKind::Static, u"Protection Scheme Setup");
    AddControl(kIdGroupLLabel, DialogControlKind::Static, u"Group L>");
    AddControl(kIdGroupL, DialogControlKind::List);
    AddControl(kIdGroupILabel, DialogControlKind::Static, u"Group I>");
    AddControl(kIdGroupI, DialogControlKind::List);
    AddControl(kIdSchemeLabel, DialogControlKind::Static, u"Scheme");
    AddControl(kIdScheme, DialogControlKind::List);
    AddControl(kIdRelayLatch, DialogControlKind::CheckBox, u"Relay Latch");
    AddControl(kIdOk, DialogControlKind::Button, u"OK");
    AddControl(kIdCancel, DialogControlKind::Button, u"Cancel");
}

// A reference is matched by list and number together. Without a match nothing is selected here;
// with duplicates the last one is.
void CArcUnitDlg::FillList(int id, const std::vector<ArcListEntry>& entries, const ArcReference& selected)
{
    for (std::size_t k = 0; k < entries.size() && !entries[k].IsEnd(); ++k) {
        AddListItem(id, entries[k].description);
        if (entries[k].list == selected.list && entries[k].number == selected.entry)
            SetSelection(id, static_cast<int>(k));
    }
}

// Null for no selection, a row out of range or the end entry. The result points into the vector
// passed in.
const ArcListEntry* CArcUnitDlg::SelectedEntry(int id, const std::vector<ArcListEntry>& entries) const
{
    const int selected = Selection(id);
    if (selected < 0 || selected >= static_cast<int>(entries.size()) || entries[static_cast<std::size_t>(selected)].IsEnd())
        return nullptr;
    return &entries[static_cast<std::size_t>(selected)];
}

void CArcUnitDlg::OnInitDialog()
{
    SetText(kIdType, m_setup.typeText);
    SetText(kIdAddress, Utf8ToUtf16(std::to_string(m_setup.address)));
    SetText(kIdChannels, Utf8ToUtf16(std::to_string(m_setup.channels)));
    FillList(kIdGroupL, m_setup.groups, m_setup.groupL);
    FillList(kIdGroupI, m_setup.groups, m_setup.groupI);
    FillList(kIdScheme, m_setup.schemes, m_setup.scheme);
    SetCheck(kIdRelayLatch, m_setup.relayLatch);
    const ArcListEntry& device = m_setup.device;
    EnableControl(kIdGroupL, device.allowL);
    EnableControl(kIdGroupI, device.allowI);
    EnableControl(kIdScheme, device.allowL || device.allowI);
    EnableControl(kIdRelayLatch, device.allowR);
}

void CArcUnitDlg::OnOK()
{
    const ArcListEntry* groupL = SelectedEntry(kIdGroupL, m_setup.groups);
    const ArcListEntry* groupI = SelectedEntry(kIdGroupI, m_setup.groups);
    const ArcListEntry* scheme = SelectedEntry(kIdScheme, m_setup.schemes);
    // Null units give an empty line, which has no " L=" and so leaves by the early return before
    // units is used.
    const std::string line = m_setup.units != nullptr ? Utf16ToUtf8(m_setup.units->GetValue(m_setup.line)) : std::string();
    // The field's blank in front: "SL=" further on is no L> group.
    const std::size_t blank = line.find(" L=");
    const std::size_t l = blank == std::string::npos ? blank : blank + 1;
    // Outside the line's format or without a choice in every list: the line stays as it is.
    if (groupL == nullptr || groupI == nullptr || scheme == nullptr || l == std::string::npos) {
        // The result is OK here as well; the caller learns of a change by comparing the line.
        EndDialog(kIdOk);
        return;
    }
    // The text from the first `from` up to the next `to`, or up to the line's end when `to` is
    // empty or not found; empty without `from`.
    const auto part = [&line](std::string_view from, std::string_view to) {
        const std::size_t at = line.find(from);
        if (at == std::string::npos)
            return std::string();
        const std::size_t end = to.empty() ? std::string::npos : line.find(to, at);
        return line.substr(at, end == std::string::npos ? std::string::npos : end - at);
    };
    const ArcListEntry& device = m_setup.device;
    char fields[96];
    // Entry 3 of list 1, entry 12 of list 1 and entry 5 of list 2, for a type that allows L and a
    // checked latch, give "L=1/03 I=1/12 P=2/05 C=L-R ". Six ints of full length make 84
    // characters, so the buffer holds any values.
    std::snprintf(fields, sizeof fields, "L=%d/%02d I=%d/%02d P=%d/%02d C=%c%c%c ", groupL->list, groupL->number,
                  groupI->list, groupI->number, scheme->list, scheme->number, device.allowL ? 'L' : '-',
                  device.allowI ? 'I' : '-', IsChecked(kIdRelayLatch) && device.allowR ? 'R' : '-');
    const std::string rewritten = line.substr(0, l) + fields + part("SF=", "SL=") + part("SL=", "P1=") + part("P1=", "");
    m_setup.units->SetValueUtf8(m_setup.line, rewritten);
    EndDialog(kIdOk);
}
