// CSclModel: the sections that the writer generates from the model in place of the source's:
// LLN0's report and GOOSE datasets, the report and GOOSE control blocks, the access point's
// address and GSE entries, the GOOSE inputs and the device's dynamic datasets.
#include "iec61850/SclModel.h"

#include <algorithm>
#include <string>

namespace {

// Both bounds belong to the range, which may also be one of letters: HexDigits asks for 'A' to
// 'F'.
bool IsDigitIn(char c, char low, char high)
{
    return c >= low && c <= high;
}

// A hexadecimal address value in the schema's form: upper case, with leading zeros to `width`
// digits. A value that is no such number is written as it is.
std::string HexDigits(std::string_view value, size_t width)
{
    // The copy is converted letter by letter, so a bad character found midway must return the
    // untouched `value`, not the half-converted copy.
    std::string digits(value);
    for (char& c : digits) {
        if (c >= 'a' && c <= 'f')
            c = static_cast<char>(c - 'a' + 'A');
        else if (!IsDigitIn(c, '0', '9') && !IsDigitIn(c, 'A', 'F'))
            return std::string(value);
    }
    // A value that is too long must leave here, because `width - digits.size()` below is unsigned
    // and would wrap round to a huge count of zeros.
    if (digits.empty() || digits.size() > width)
        return std::string(value);
    // With width 3, "1a" has become "1A" and gets 3 - 2 = 1 zero, giving "01A".
    return std::string(width - digits.size(), '0') + digits;
}

// A MAC address in the schema's upper case.
std::string UpperHex(std::string_view value)
{
    std::string text(value);
    for (char& c : text) {
        if (c >= 'a' && c <= 'f')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

// The dataset a report control block names, without the IED, logical device and LN before it.
std::string_view DataSetNameOf(std::string_view reference)
{
    // The cut comes after the last dot or slash, so "LD/LLN0.ds1" gives "ds1", and a name with
    // neither comes back whole. The result is a view into the caller's string, which must outlive
    // it.
    const size_t dot = reference.find_last_of("./");
    return dot == std::string_view::npos ? reference : reference.substr(dot + 1);
}

} // namespace

// Files a dataset's header by the length and last digit of its name alone: three characters ending
// in 1 to 3 mean a report dataset, four ending in 1 or 2 a GOOSE control. The digit less '1' is
// the index, so "ds2" lands in m_reportDataSets[1]. Other names are ignored.
void CSclModel::StoreDataSetHeader(std::string_view elementName, const IcdAttributePairs& atts)
{
    const std::string_view name = AttrValue(atts, "name");
    if (name.size() == 3 && IsDigitIn(name.back(), '1', '3')) {
        IcdReportDataSet& dataSet = m_reportDataSets[static_cast<size_t>(name.back() - '1')];
        dataSet.header = {std::string(elementName), atts};
        dataSet.members.clear();
    } else if (name.size() == 4 && IsDigitIn(name.back(), '1', '2')) {
        m_gooseControls[static_cast<size_t>(name.back() - '1')].header = {std::string(elementName), atts};
    }
}

// Gathers the pool from which AddLnToReportDataSet later picks. LLN0 and ZoltLPHD1 enter it
// without being asked for in IsLnEnabled.
void CSclModel::CollectFcda(std::string_view lnName, const IcdAttributePairs& atts)
{
    if (lnName != "LLN0" && lnName != "ZoltLPHD1" && !IsLnEnabled(lnName))
        return;
    // Each entry has its own allocation, because report datasets hold plain pointers to entries
    // and these must stay valid while the candidate vector grows.
    auto entry = std::make_unique<IcdElementEntry>(IcdElementEntry{std::string(lnName), atts});
    // Without sub data objects the name ends at its first dot: "A.phsA" becomes "A", and a name
    // without a dot stays whole.
    if (!m_sdoInDataSets) {
        for (auto& [name, value] : entry->attributes) {
            if (name == "doName")
                value = value.substr(0, value.find('.'));
        }
    }
    // The cut can make neighbours such as "A.phsA" and "A.phsB" equal, so a repeat of the last
    // entry is dropped. Equal entries that are further apart both stay.
    if (!m_fcdaCandidates.empty() && *m_fcdaCandidates.back() == *entry)
        return;
    m_fcdaCandidates.push_back(std::move(entry));
}

// `r` counts from zero here, while WriteDataSets counts from 1 and passes r - 1. Candidates are
// offered in the order in which CollectFcda met them.
void CSclModel::AddLnToReportDataSet(int r, std::string_view lnName)
{
    for (const auto& candidate : m_fcdaCandidates) {
        if (candidate->name == lnName)
            AddReportFcda(r, candidate.get());
    }
}

void CSclModel::WriteMembers(const IcdDataSetHeader& header, const std::vector<const IcdElementEntry*>& members)
{
    // A dataset the template gave no header for has no name to be written under.
    if (header.elementName.empty())
        return;
    StartElement(header.elementName);
    WriteAttributes(header.attributes);
    // The control block writers look the name up in this list before they put it into a datSet
    // attribute.
    m_lnDataSets.push_back(header.Name());
    for (const IcdElementEntry* member : members) {
        StartElement("FCDA");
        WriteAttributes(member->attributes);
        EndElement();
    }
    EndElement();
}

// Has to run before WriteReportControl and WriteGseControl, which name only datasets already
// recorded in m_lnDataSets.
void CSclModel::WriteDataSets()
{
    for (int r = 1; r <= kReportDataSets; ++r) {
        IcdReportDataSet& dataSet = m_reportDataSets[static_cast<size_t>(r - 1)];
        // Dataset 1 is bit 0 of a row's flags, so dataset 3 tests 1 << 2 = 4.
        const uint8_t bit = static_cast<uint8_t>(1u << (r - 1));
        if (Item("I61850_Rep" + std::to_string(r) + "_LLN0") != nullptr &&
            IsOn("I61850_Rep" + std::to_string(r) + "_LLN0", false)) {
            // One setting covers both of these LNs, and they are added ahead of the table's rows.
            AddLnToReportDataSet(r - 1, "LLN0");
            AddLnToReportDataSet(r - 1, "ZoltLPHD1");
        }
        for (const IcdLogicalNode& row : m_lnTable) {
            if ((row.flags & bit) != 0)
                AddLnToReportDataSet(r - 1, row.lnName);
        }
        if (!dataSet.members.empty()) {
            WriteMembers(dataSet.header, dataSet.members);
            dataSet.members.clear();
        } else {
            // A dataset without members is not written, so the report controls that name it lose
            // their reference and get no datSet later.
            const std::string headerName = dataSet.header.Name();
            for (IcdReportControl& rc : m_reportControls) {
                if (rc.dataSetRef == headerName)
                    rc.dataSetRef.clear();
            }
        }
    }
    for (IcdGooseControl& control : m_gooseControls) {
        if (control.memberCount == 0)
            continue;
        // WriteMembers takes pointers, but a GOOSE control holds its members by value. These
        // addresses are good only until the members are cleared below.
        std::vector<const IcdElementEntry*> members;
        for (const IcdElementEntry& member : control.members)
            members.push_back(&member);
        WriteMembers(control.header, members);
        // memberCount stays as it was, because WriteGseControl still tests it to see whether the
        // block publishes.
        control.members.clear();
    }
    WriteLnDataSets("LLN0");
    m_dataSetsWritten = true;
}

// Writes one report control block, taking the attribute list and its order from the source element
// and the settings from m_reportControls. A name shorter than nine characters, or without a digit
// 1 to 8 at position 6, writes nothing.
void CSclModel::WriteReportControl(std::string_view elementName, const IcdAttributePairs& atts)
{
    std::string name(AttrValue(atts, "name"));
    if (name.size() < 9 || !IsDigitIn(name[6], '1', '8'))
        return;
    const bool indexes = (m_options & kSclRcbIndexes) != 0;
    // Names starting with 'b' use slots 0 to 7 and others 8 to 15: with '3' at position 6, the
    // slot is 2 or 10.
    const int d = (name[0] == 'b' || name[0] == 'B' ? 0 : 8) + (name[6] - '1');
    // In this mode, names without indexes would repeat for every slot, so only the first slot of
    // each half is written.
    if (!indexes && m_rcbsMode && d != 0 && d != 8)
        return;
    const IcdReportControl& rc = m_reportControls[static_cast<size_t>(d)];
    // The swap must follow the slot calculation, which reads position 6. "brcbXX103" uses slot 0
    // and becomes "brcbXX301"; without indexes, positions 7 and 8 are then dropped, leaving
    // "brcbXX3".
    if (m_rcbsMode)
        std::swap(name[6], name[8]);

    StartElement(elementName);
    for (const auto& [attName, value] : atts) {
        if (attName == "name") {
            WriteAttribute("name", indexes ? name : name.substr(0, 7) + name.substr(9));
            if (indexes && (m_options & kSclRcbNamingInfo) != 0 && !m_schema2003)
                WriteAttribute("indexed", "false");
        } else if (attName == "datSet") {
            // The schema's dataset name, and only of a dataset that this LN holds.
            const std::string_view dataSet = DataSetNameOf(rc.dataSetRef);
            if (!dataSet.empty() && std::find(m_lnDataSets.begin(), m_lnDataSets.end(), dataSet) != m_lnDataSets.end())
                WriteAttribute("datSet", dataSet);
        } else if (attName == "intgPd") {
            WriteAttribute(attName, rc.intgPd);
        } else if (attName == "bufTime") {
            WriteAttribute(attName, rc.bufTm);
        } else if (attName == "confRev") {
            WriteAttribute(attName, rc.confRev);
        } else if (attName == "rptID") {
            if (!rc.rptId.empty())
                WriteAttribute("rptID", rc.rptId);
        } else if (attName != "indexed" || !indexes || (m_options & kSclRcbNamingInfo) == 0) {
            // With indexes and naming information both on, the source's own "indexed" is held
            // back, since the name branch may have written one and an attribute must not occur
            // twice.
            WriteAttribute(attName, value);
        }
    }

    struct Flag {
        uint32_t bit;
        const char* name;
    };
    // Table order is the order of the attributes in the output. A flag that is not set is left
    // out, not written as "false".
    static constexpr Flag kTrgOps[] = {{IcdReportControl::kDataChange, "dchg"},
                                       {IcdReportControl::kQualityChange, "qchg"},
                                       {IcdReportControl::kDataUpdate, "dupd"},
                                       {IcdReportControl::kIntegrity, "period"}};
    static constexpr Flag kOptFields[] = {
        {IcdReportControl::kSeqNum, "seqNum"},       {IcdReportControl::kTimeStamp, "timeStamp"},
        {IcdReportControl::kReasonCode, "reasonCode"}, {IcdReportControl::kDataSet, "dataSet"},
        {IcdReportControl::kDataRef, "dataRef"},     {IcdReportControl::kBufOvfl, "bufOvfl"},
        {IcdReportControl::kEntryId, "entryID"},     {IcdReportControl::kConfigRef, "configRef"},
        {IcdReportControl::kSegmentation, "segmentation"}};
    StartElement("TrgOps");
    for (const Flag& flag : kTrgOps) {
        if ((rc.trgOps & flag.bit) != 0)
            WriteAttribute(flag.name, "true");
    }
    EndElement();
    StartElement("OptFields");
    for (const Flag& flag : kOptFields) {
        // bufOvfl needs the Edition 2 option, and the 2003 schema takes neither bufOvfl nor
        // segmentation, whatever bits the block has set.
        const bool allowed = (flag.bit != IcdReportControl::kBufOvfl || (m_options & kSclEdition2) != 0) &&
                             !(m_schema2003 && (flag.bit == IcdReportControl::kBufOvfl ||
                                                flag.bit == IcdReportControl::kSegmentation));
        if ((rc.optFields & flag.bit) != 0 && allowed)
            WriteAttribute(flag.name, "true");
    }
    EndElement();
    StartElement("RptEnabled");
    // The single block written in this mode stands for eight instances, as many as position 6 can
    // number.
    if (!indexes && m_rcbsMode)
        WriteAttribute("max", "8");
    EndElement();
    EndElement();
}

// Writes the start of the element and its attributes. The element is still open on return, unlike
// the one in WriteReportControl.
void CSclModel::WriteGseControl(std::string_view elementName, const IcdAttributePairs& atts)
{
    // Any name other than "gcb2" falls to the first control.
    const size_t n = AttrValue(atts, "name") == "gcb2" ? 1 : 0;
    const IcdGooseControl& control = m_gooseControls[n];
    StartElement(elementName);
    for (const auto& [attName, value] : atts) {
        if (attName == "appID")
            WriteAttribute(attName, control.goId);
        else if (attName == "confRev")
            WriteAttribute(attName, control.confRev);
        else if (attName != "datSet")  // ours only, and only for a block that publishes
            WriteAttribute(attName, value);
    }
    const std::string dataSetName = control.header.Name();
    // A control may have members and yet no written dataset, for instance when its header is
    // absent, so the list is asked as well as the count.
    const bool written = std::find(m_lnDataSets.begin(), m_lnDataSets.end(), dataSetName) != m_lnDataSets.end();
    if (control.memberCount != 0 && !dataSetName.empty() && written)
        WriteAttribute("datSet", dataSetName);
}

void CSclModel::WriteConnectedApContent()
{
    const auto p = [this](std::string_view type, std::string_view value) {
        StartElement("P");
        WriteAttribute("type", type);
        WriteString(value);
        EndElement();
    };
    StartElement("Address");
    p("OSI-AP-Title", m_apAddress.osiApTitle);
    p("OSI-AE-Qualifier", m_apAddress.osiAeQualifier);
    p("OSI-PSEL", m_apAddress.osiPsel);
    p("OSI-SSEL", m_apAddress.osiSsel);
    p("OSI-TSEL", m_apAddress.osiTsel);
    p("IP", m_apAddress.ip);
    p("IP-SUBNET", m_apAddress.ipSubnet);
    p("IP-GATEWAY", m_apAddress.ipGateway);
    EndElement();
    // Both blocks get a GSE entry, even one without members. The cbName values are the names
    // "gcb1" and "gcb2", the second of which WriteGseControl looks for.
    for (int n = 1; n <= kGooseControls; ++n) {
        const IcdGooseControl& control = m_gooseControls[static_cast<size_t>(n - 1)];
        StartElement("GSE");
        WriteAttribute("ldInst", kLdInst);
        WriteAttribute("cbName", "gcb" + std::to_string(n));
        StartElement("Address");
        // The widths are digits: VLAN-ID "5" becomes "005" and APPID "1" becomes "0001".
        p("VLAN-ID", HexDigits(control.vlanId, 3));
        p("VLAN-PRIORITY", control.vlanPriority);
        p("MAC-Address", UpperHex(control.macAddress));
        p("APPID", HexDigits(control.appId, 4));
        EndElement();
        // Edition 1 gets no times. Unit "s" with multiplier "m" means milliseconds, so MinTime is
        // 5 ms.
        if (m_edition != kSclEdition1) {
            const auto time = [this](std::string_view element, std::string_view value) {
                StartElement(element);
                WriteAttribute("unit", "s");
                WriteAttribute("multiplier", "m");
                WriteString(value);
                EndElement();
            };
            time("MinTime", "5");
            time("MaxTime", std::to_string(m_gooseMaxTime));
        }
        EndElement();
    }
}

void CSclModel::WriteInputs()
{
    if ((m_options & kSclAllGooseInputs) == 0 && !HasGooseInputs())
        return;
    const bool all = (m_options & kSclAllGooseInputs) != 0;
    bool anyRow = false;
    for (std::vector<IcdGooseInput>* rows : {&m_niRows, &m_aniRows}) {
        for (IcdGooseInput& row : *rows) {
            // Rows not in use may still be written under kSclAllGooseInputs, so old publisher
            // details are emptied first. This changes the model's own rows, not a copy.
            if (!row.inUse) {
                row.iedName.clear();
                row.ldInst.clear();
                row.lnClass.clear();
                row.lnInst.clear();
                row.doName.clear();
                row.daName.clear();
                row.sourceIdentity.clear();
            }
            // This must stay the same test as the filter in WriteInputRows, or Inputs could be
            // opened with no ExtRef in it.
            anyRow = anyRow || all || (row.inUse && row.HasPublisher());
        }
    }
    // The schema wants at least one ExtRef in an Inputs element.
    if (!anyRow)
        return;
    StartElement("Inputs");
    WriteInputRows(m_niRows, "NI", true);
    WriteInputRows(m_aniRows, "ANI", false);
    EndElement();
}

void CSclModel::WriteInputRows(std::vector<IcdGooseInput>& rows, std::string_view prefix, bool withDesc)
{
    const bool all = (m_options & kSclAllGooseInputs) != 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        const IcdGooseInput& row = rows[i];
        if (!all && !(row.inUse && row.HasPublisher()))
            continue;
        StartElement("ExtRef");
        // The 2003 schema's ExtRef has neither a service type nor a description.
        if (!m_schema2003)
            WriteAttribute("serviceType", "GOOSE");
        // These are pointers to the row's strings, in output order; empty ones are skipped.
        const std::pair<const char*, const std::string*> reference[] = {
            {"iedName", &row.iedName}, {"ldInst", &row.ldInst}, {"prefix", &row.prefix}, {"lnClass", &row.lnClass},
            {"lnInst", &row.lnInst},   {"doName", &row.doName}, {"daName", &row.daName}};
        for (const auto& [attName, value] : reference) {
            if (!value->empty())
                WriteAttribute(attName, *value);
        }
        // prefix and lnInst may be empty in a complete reference, so they are not asked for.
        const bool complete = !row.iedName.empty() && !row.ldInst.empty() && !row.lnClass.empty() &&
                              !row.doName.empty() && !row.daName.empty();
        // The number is the row's place in the table, with skipped rows counted: the third row is
        // "NI3" even if it is the first written. An incomplete reference has sourceIdentity
        // appended.
        const std::string intAddr = std::string(prefix) + std::to_string(i + 1);
        WriteAttribute("intAddr", complete ? intAddr : intAddr + row.sourceIdentity);
        if (withDesc && !row.description.empty() && !m_schema2003)
            WriteAttribute("desc", row.description);
        EndElement();
    }
}

// Writes the dynamic datasets that belong to one LN. Members are cleared after writing, so a
// second call for the same LN passes over them.
void CSclModel::WriteLnDataSets(std::string_view lnName)
{
    for (IcdDynamicDataSet& dataSet : m_dynamicDataSets) {
        if (dataSet.members.empty() || dataSet.lnName != lnName)
            continue;
        StartElement("DataSet");
        WriteAttribute("name", dataSet.dataSetName);
        m_lnDataSets.push_back(dataSet.dataSetName);
        for (const std::string& member : dataSet.members) {
            // A member is a reference, a blank and the functional constraint. "MMXU1.A.phsA MX"
            // splits into LN "MMXU1", rest "A.phsA" and fc "MX".
            const size_t blank = member.find(' ');
            if (blank == std::string::npos)
                continue;
            const std::string reference = member.substr(0, blank);
            const std::string fc = member.substr(blank + 1);
            const size_t dot = reference.find('.');
            // The first dot needs text on both sides; members such as ".A MX" or "MMXU1. MX" are
            // skipped.
            if (reference.empty() || fc.empty() || dot == std::string::npos || dot == 0 || dot + 1 == reference.size())
                continue;
            const std::string ln = reference.substr(0, dot);
            const std::string rest = reference.substr(dot + 1);
            std::string prefix, lnClass, lnInst;
            SplitLnName(ln, prefix, lnClass, lnInst);
            StartElement("FCDA");
            WriteAttribute("ldInst", kLdInst);
            WriteAttribute("prefix", prefix);
            WriteAttribute("lnClass", lnClass);
            // LLN0 has no instance number, so the attribute is left out.
            if (lnClass != "LLN0")
                WriteAttribute("lnInst", lnInst);
            const size_t split = rest.find('.');
            std::string doName = rest.substr(0, split);
            // Without a second dot there is no attribute part, and the FCDA names the data object
            // as a whole.
            std::string daName = split == std::string::npos ? std::string() : rest.substr(split + 1);
            if (!doName.empty()) {
                // Both names go through this call before either is written, so that a sub data
                // object can be moved between them.
                MoveSubDataObject(doName, daName);
                WriteAttribute("doName", doName);
                if (!daName.empty())
                    WriteAttribute("daName", daName);
                WriteAttribute("fc", fc);
            }
            EndElement();
        }
        dataSet.members.clear();
        EndElement();
    }
}
