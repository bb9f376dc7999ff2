/*
 * Builds the model of a relay in the constructor, where a fixed sequence of loaders runs once, and
 * afterwards answers queries from the tables they filled. The options dialog adds the user's
 * choices later and leaves the earlier ones in place when cancelled. Report dataset members are
 * gathered as pointers to entries held elsewhere. The static text routines keep no state and take
 * apart logical node and attribute names.
 */
#include "iec61850/SclModel.h"

#include "model/Device.h"
#include "model/Parameter.h"

#include <libxml/xmlwriter.h>

#include <algorithm>

namespace {

// No device, no such parameter or a negative count all give 0, so the result can size a vector
// directly.
int ElementCount(const CDevice* device, std::u16string_view name)
{
    const CParameter* item = device != nullptr ? device->FindParamByName(name) : nullptr;
    return item != nullptr ? std::max(item->GetElementCount(), 0) : 0;
}

} // namespace

// The subscription tables get one row per element of their in-use column before the loaders run.
CSclModel::CSclModel(const CDevice* device) : m_device(device)
{
    m_goIdVNames = m_device != nullptr && m_device->FindParamByName(u"GOOSE_GCB1_GOIDV") != nullptr;
    m_niRows.resize(static_cast<size_t>(ElementCount(m_device, u"GOOSE_SUB_IU_COL")));
    m_aniRows.resize(static_cast<size_t>(ElementCount(m_device, u"GOOSE_ASUB_IU_COL")));
    // Report dataset references use the IED name, and the GOOSE loader adds to the datasets in
    // use that the LN loader counts.
    LoadLogicalNodes();
    LoadIedHeader();
    LoadGooseControls();
    LoadReportControls();
    LoadGooseInputs(false);
    LoadGooseInputs(true);
    LoadDynamicDataSets();
}

CSclModel::~CSclModel()
{
    // A writer still open when the model goes away is freed here.
    if (m_writer != nullptr)
        xmlFreeTextWriter(m_writer);
}

bool CSclModel::RunOptionsDialog(bool iidMode)
{
    // The mode is set even if the dialog is then cancelled.
    m_iidMode = iidMode;
    CSclOptionFlags flags;
    if (m_edition != kSclEdition1)
        flags.SetOptions(kSclEdition2Preset);
    if (!m_chooseOptions || !m_chooseOptions(flags))
        return false;
    m_options = flags.GetOptions();
    return true;
}

bool CSclModel::IsLnEnabled(std::string_view lnName) const
{
    if (lnName.find("LPHD") != std::string_view::npos)
        return true;
    // A name without a row counts as not enabled; the first row of that name decides.
    const auto row = std::find_if(m_lnTable.begin(), m_lnTable.end(),
                                  [lnName](const IcdLogicalNode& node) { return node.lnName == lnName; });
    return row != m_lnTable.end() && (row->flags & IcdLogicalNode::kInUse) != 0;
}

bool CSclModel::GetLnDescription(std::string_view lnName, std::string& out) const
{
    const auto row = std::find_if(m_lnTable.begin(), m_lnTable.end(),
                                  [lnName](const IcdLogicalNode& node) { return node.lnName == lnName; });
    if (row == m_lnTable.end())
        return false;
    out = row->description;
    return true;
}

bool CSclModel::IsLnTypeUsed(std::string_view id) const
{
    // Ids that contain "LPHD_0" or "LLN0_0" count as used without having been recorded.
    return id.find("LPHD_0") != std::string_view::npos || id.find("LLN0_0") != std::string_view::npos ||
           std::find(m_usedLnTypes.begin(), m_usedLnTypes.end(), id) != m_usedLnTypes.end();
}

// Members are compared by their attributes, not by address. Only the pointer is kept, so `entry`
// must not be null and must outlive the dataset. A dataset number out of range is ignored.
void CSclModel::AddReportFcda(int r, const IcdElementEntry* entry)
{
    if (r < 0 || r >= kReportDataSets)
        return;
    // A dataset names each FCDA once, wherever the template repeats it.
    std::vector<const IcdElementEntry*>& members = m_reportDataSets[static_cast<size_t>(r)].members;
    const auto same = [entry](const IcdElementEntry* member) { return member->attributes == entry->attributes; };
    if (std::none_of(members.begin(), members.end(), same))
        members.push_back(entry);
}

bool CSclModel::HasGooseInputs() const
{
    const auto any = [](const std::vector<IcdGooseInput>& rows) {
        return std::any_of(rows.begin(), rows.end(), [](const IcdGooseInput& row) { return row.HasAnyPublisher(); });
    };
    return any(m_niRows) || any(m_aniRows);
}

void CSclModel::SplitLnName(std::string_view name, std::string& prefix, std::string& lnClass, std::string& lnInst)
{
    // Handled apart because the final 0 is part of the class here; the digit scan below would take
    // it for an instance.
    if (name == "LLN0") {
        prefix.clear();
        lnClass = "LLN0";
        lnInst.clear();
        return;
    }
    size_t digits = name.size();
    while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9')
        --digits;
    lnInst = name.substr(digits);
    // Fewer than four characters before the digits cannot hold a class: "AB1" yields only the
    // instance "1". "PTOC12" yields class PTOC, instance 12 and an empty prefix.
    if (digits < 4) {
        prefix.clear();
        lnClass.clear();
        return;
    }
    lnClass = name.substr(digits - 4, 4);
    prefix = name.substr(0, digits - 4);
}

bool CSclModel::IsSubDataObject(std::string_view text)
{
    static constexpr std::string_view kNames[] = {"phsA", "phsB", "phsC", "phsAB", "phsBC", "phsCA",
                                                  "neut", "res",  "c1",   "c2",    "c3"};
    // Only the beginning is compared, so "phsA.cVal" passes as well as plain "phsA".
    return std::any_of(std::begin(kNames), std::end(kNames), [text](std::string_view n) { return text.starts_with(n); });
}

void CSclModel::MoveSubDataObject(std::string& doName, std::string& daName)
{
    if (daName.empty() || !IsSubDataObject(daName))
        return;
    const size_t dot = daName.find('.');
    // Must come before daName is cut. Without a dot the whole name moves: "A" and "phsA" become
    // "A.phsA" and an empty attribute.
    doName += "." + daName.substr(0, dot);
    daName = dot == std::string::npos ? std::string() : daName.substr(dot + 1);
}

int SplitString(std::string_view text, std::string_view separator, std::vector<std::string>& parts)
{
    parts.clear();
    // An empty separator has to be refused, as the loop below would never advance.
    if (separator.empty() || text.find(separator) == std::string_view::npos)
        return 0;
    for (;;) {
        const size_t at = text.find(separator);
        // Empty pieces are kept: "a,b," split at "," gives "a", "b" and "", so 3.
        parts.emplace_back(text.substr(0, at));
        if (at == std::string_view::npos)
            break;
        text.remove_prefix(at + separator.size());
    }
    return static_cast<int>(parts.size());
}
