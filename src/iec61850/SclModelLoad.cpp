// CSclModel: reading the model out of the device model. Every item the device model lacks falls
// back to a fixed default, so that a model can always be built.
#include "iec61850/SclModel.h"

#include "common/StringTools.h"
#include "common/Utf8.h"
#include "model/Device.h"
#include "model/Parameter.h"

#include <cstdio>

namespace {

// Fills the export model's tables from named items of the device model: logical nodes with their
// report flags, addresses and names, GOOSE publications, report control blocks, GOOSE inputs and
// dynamic data sets. The loaders build item names from numbered patterns, look them up through one
// accessor, and keep a default or the field's present value when an item is absent. They share
// state, so order matters: LoadLogicalNodes sets the edition that later limits GoID and RptID, and
// LoadIedHeader sets the IED name that report data set references start with. Table rows, flags
// and the count of data sets in use are added to, not reset, so the loaders expect a freshly
// initialised model.
constexpr int32_t kNoChoice = CParamValue::kNoChoice;

// The overloads print into a fixed 96-byte buffer, and snprintf cuts a longer result at 95
// characters. Some callers pass patterns picked at run time, so the conversions in a pattern must
// match the argument types exactly.
std::string Format(const char* format, int a)
{
    char text[96];
    std::snprintf(text, sizeof text, format, a);
    return text;
}

std::string Format(const char* format, int a, int b)
{
    char text[96];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

// Chosen when the first argument is a char, so that %c prints a letter: 'B' and 3 in
// "S61850_%cRCB%d" give "S61850_BRCB3".
std::string Format(const char* format, char a, int b)
{
    char text[96];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

// The choice index of element i, without leaving it behind in the item: the model is only read.
int32_t ChoiceAt(CParameter& item, int i)
{
    const int32_t kept = item.GetChoiceIndex();
    const int32_t index = item.FindEnumIndex(i);
    item.SetChoiceIndex(kept);
    return index;
}

std::string ElementUtf8(const CParameter& item, int i)
{
    return Utf16ToUtf8(item.GetValue(i));
}

// Edition 1 allows 65 characters for GoID and RptID.
std::string CutForEdition(const std::u16string& text, int32_t edition)
{
    // The limit counts UTF-16 units because the cut comes before the conversion; the UTF-8 result
    // can therefore be longer than 65 bytes.
    constexpr size_t kEdition1Longest = 65;
    if (edition == kSclEdition1 && text.size() > kEdition1Longest)
        return Utf16ToUtf8(std::u16string_view(text).substr(0, kEdition1Longest));
    return Utf16ToUtf8(text);
}

// `text` with every occurrence of `part` removed.
std::string Without(std::string text, std::string_view part)
{
    ReplaceAllUtf8(text, part, "");
    return text;
}

std::string Hex(int32_t value, int digits)
{
    char text[16];
    // The digits are a minimum width: 1 with 4 digits gives "0001", while a larger value is
    // printed in full. A negative value prints as its unsigned 32-bit pattern, at most 8 digits,
    // which fits the buffer.
    std::snprintf(text, sizeof text, "%0*X", digits, static_cast<unsigned>(value));
    return text;
}

// "LN.DO[.DA](FC)" as one published member: ldInst, prefix, lnClass, lnInst (not for LLN0),
// doName, daName (when given), fc.
IcdElementEntry ParseGooseMember(std::string_view text, std::string_view daOverride = {})
{
    // Worked example: "PTRC1.Tr.general(ST)" has its first dot at 5, so ln is "PTRC1" and rest is
    // "Tr.general(ST)". In rest the dot is at 2 and the bracket at 10, which gives doName "Tr", a
    // daName of 10 - 2 - 1 = 7 characters, "general", and fc "ST".
    const size_t dot = text.find('.');
    const std::string_view ln = text.substr(0, dot);
    const std::string_view rest = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
    std::string doName;
    std::string daName;
    size_t open = 0;
    // Without a second dot the member names a whole data object, and daName stays empty unless a
    // later step fills it.
    if (rest.find('.') == std::string_view::npos) {
        open = rest.find('(');
        doName = rest.substr(0, open);
    } else {
        const size_t second = rest.find('.');
        doName = rest.substr(0, second);
        // Only the first dot of rest separates the two names; further dots stay inside daName, so
        // "B.C.D(ST)" gives "B" and "C.D".
        open = rest.find('(', second + 1);
        daName = rest.substr(second + 1, open == std::string_view::npos ? std::string_view::npos : open - second - 1);
    }
    // The constraint is taken as the two characters after the bracket; text without a bracket
    // gives an empty fc.
    const std::string fc = open == std::string_view::npos ? std::string() : std::string(rest.substr(open + 1, 2));
    CSclModel::MoveSubDataObject(doName, daName);
    // Applied after MoveSubDataObject, so that "q" or "t" replaces whatever attribute name stands
    // there by then.
    if (!daOverride.empty())
        daName = daOverride;
    std::string prefix, lnClass, lnInst;
    CSclModel::SplitLnName(ln, prefix, lnClass, lnInst);
    IcdElementEntry entry{"FCDA", {{"ldInst", std::string(CSclModel::kLdInst)}, {"prefix", prefix}, {"lnClass", lnClass}}};
    if (lnClass != "LLN0")
        entry.attributes.emplace_back("lnInst", lnInst);
    entry.attributes.emplace_back("doName", doName);
    if (!daName.empty())
        entry.attributes.emplace_back("daName", daName);
    entry.attributes.emplace_back("fc", fc);
    return entry;
}

} // namespace

// Without a device the result is null, the same as callers see for an absent item, so their
// defaults cover both cases.
CParameter* CSclModel::Item(std::string_view name) const
{
    return m_device != nullptr ? m_device->FindParamByName(Utf8ToUtf16(name)) : nullptr;
}

std::string CSclModel::ValueOf(std::string_view name, std::string_view fallback) const
{
    const CParameter* item = Item(name);
    return item != nullptr ? ElementUtf8(*item, 0) : std::string(fallback);
}

int32_t CSclModel::ChoiceOf(std::string_view name, int32_t fallback) const
{
    CParameter* item = Item(name);
    return item != nullptr ? ChoiceAt(*item, 0) : fallback;
}

bool CSclModel::IsOn(std::string_view name, bool fallback) const
{
    // The fallback travels as index 1 or 0, and an index other than 0 counts as on.
    return ChoiceOf(name, fallback ? 1 : 0) != 0;
}

void CSclModel::LoadLogicalNodes()
{
    // Numbering starts at 0 and must have no gaps: the first absent item ends the table, even if
    // higher numbers exist.
    for (int n = 0;; ++n) {
        const CParameter* item = Item(Format("LLN61850_%d", n));
        if (item == nullptr)
            break;
        m_lnTable.push_back({ElementUtf8(*item, 0), {}, 0});
    }
    // Descriptions are matched to rows by number; from the first absent one on, the rows keep an
    // empty description.
    for (size_t n = 0; n < m_lnTable.size(); ++n) {
        const CParameter* item = Item(Format("LDesc61850_%d", static_cast<int>(n)));
        if (item == nullptr)
            break;
        m_lnTable[n].description = ElementUtf8(*item, 0);
    }
    // Must run before the report passes: the kInUse pass assigns the whole flags byte and would
    // wipe report bits set earlier.
    LoadLnFlags("I61850_IU_%d", IcdLogicalNode::kInUse);
    for (int r = 1; r <= kReportDataSets; ++r)
        LoadLnFlags(Format("I61850_Rep%d_", r).append("%d").c_str(), static_cast<uint8_t>(1u << (r - 1)));

    m_controlModel = ChoiceOf("I61850_CtrlMode", 0);
    m_counterType = ChoiceOf("I61850_CntrType", 2);
    m_sboType = ChoiceOf("I61850_SBOType", 1);
    m_edition = ChoiceOf("I61850Edition", kSclEdition1);
    m_sdoInDataSets = IsOn("I61850_SDOInDS", true);
    m_resvTms = IsOn("I61850_RsrvTms", false);
    m_owner = IsOn("I61850_Owner", false);
    if (const CParameter* item = Item("I61850_ARRSize"))
        m_arraySize = item->GetValueInt(0);

    // A report data set counts once, whether its LLN0 item is on, one row carries its bit, or
    // both. LoadGooseControls adds its own data sets to the same counter.
    for (int r = 1; r <= kReportDataSets; ++r) {
        const uint8_t bit = static_cast<uint8_t>(1u << (r - 1));
        bool inUse = IsOn(Format("I61850_Rep%d_LLN0", r), false);
        for (const IcdLogicalNode& row : m_lnTable)
            inUse = inUse || (row.flags & bit) != 0;
        if (inUse)
            ++m_dataSetsInUse;
    }
}

// The elements of the items `format` (0, 1, ...) give the rows in turn, up to the first element
// that is none of its choices; `kInUse` sets the row's flags, a report bit is added.
void CSclModel::LoadLnFlags(std::string_view format, uint8_t bits)
{
    // Copied because a string_view need not end in a null character, which the format function
    // needs.
    const std::string pattern(format);
    // The row number runs on across items: if item 0 has 32 elements, the first element of item 1
    // belongs to row 32.
    size_t row = 0;
    for (int k = 0;; ++k) {
        CParameter* item = Item(Format(pattern.c_str(), k));
        if (item == nullptr)
            return;
        for (int i = 0;; ++i) {
            const int32_t index = ChoiceAt(*item, i);
            if (index == kNoChoice)
                break;
            // Elements beyond the table are dropped but still counted, so the walk goes on to the
            // end of each item.
            if (row < m_lnTable.size()) {
                uint8_t& flags = m_lnTable[row].flags;
                if (bits == IcdLogicalNode::kInUse)
                    flags = index != 0 ? IcdLogicalNode::kInUse : 0;
                else if (index != 0)
                    flags |= bits;
            }
            ++row;
        }
    }
}

void CSclModel::LoadIedHeader()
{
    std::string title = ValueOf("I61850_AP_ID", "1.1.1.999.1");
    // The default "1.1.1.999.1" becomes "1,1,1,999,1"; the title is stored with commas between its
    // numbers.
    for (char& c : title) {
        if (c == '.')
            c = ',';
    }
    m_apAddress.osiApTitle = title;
    m_apAddress.osiAeQualifier = ValueOf("I61850_AE_Qualifier", "12");
    // An absent selector item leaves the address field untouched; otherwise the number is written
    // as hex padded to the given width.
    const auto selector = [this](std::string_view name, int digits, std::string& out) {
        if (const CParameter* item = Item(name))
            out = Hex(item->GetValueInt(0), digits);
    };
    selector("I61850_P_Selector", 8, m_apAddress.osiPsel);
    selector("I61850_S_Selector", 4, m_apAddress.osiSsel);
    selector("I61850_T_Selector", 4, m_apAddress.osiTsel);
    // From here on the field's own value is the fallback, so an absent item changes nothing.
    m_apAddress.ip = ValueOf("Ip", m_apAddress.ip);
    m_apAddress.ipSubnet = ValueOf("NMask", m_apAddress.ipSubnet);
    m_apAddress.ipGateway = ValueOf("GW", m_apAddress.ipGateway);
    m_iedName = ValueOf("I61850_IEDName", m_iedName);
    m_apName = ValueOf("I61850_APName", m_apName);
    m_deviceType = ValueOf("DeviceType", m_deviceType);
    m_swRev = ValueOf("PrgVersion", m_swRev);
}

void CSclModel::LoadGooseControls()
{
    // The item's value is scaled by 1000, so 2 is stored as 2000.
    if (const CParameter* item = Item("GOOSE_PUB_MaxRet"))
        m_gooseMaxTime = item->GetValueInt(0) * 1000;
    for (int n = 1; n <= kGooseControls; ++n) {
        // Block numbers in item names start at 1, array positions at 0.
        IcdGooseControl& control = m_gooseControls[static_cast<size_t>(n - 1)];
        const auto value = [&](const char* format, std::string& field) {
            field = ValueOf(Format(format, n), field);
        };
        value("GOOSE_GCB%d_AddrMAC", control.macAddress);
        value("GOOSE_GCB%d_AddrVID", control.vlanId);
        value("GOOSE_GCB%d_AddrPrio", control.vlanPriority);
        value("GOOSE_GCB%d_AppID", control.appId);
        if (const CParameter* item = Item(Format(m_goIdVNames ? "GOOSE_GCB%d_GOIDV" : "GOOSE_GCB%d_GOID", n)))
            control.goId = CutForEdition(item->GetValue(0), m_edition);
        value("GOOSE_GCB%d_ConfRev", control.confRev);
        // Both flags must be set before LoadGooseMembers runs, since it reads them to decide
        // whether to add quality and time entries.
        if (IsOn(Format("GOOSE_GCB%d_ADDQT", n), false))
            control.flags |= IcdGooseControl::kAddQuality;
        if (IsOn(Format("GOOSE_GCB%d_ADDTM", n), false))
            control.flags |= IcdGooseControl::kAddTime;
        LoadGooseMembers(n, control);
        if (control.memberCount != 0)
            ++m_dataSetsInUse;
    }
}

void CSclModel::LoadGooseMembers(int n, IcdGooseControl& control)
{
    // The slot count is read from the first block's status column for every block; without that
    // item no block gets members.
    const CParameter* slots = Item("GOOSE_GCB1_STAT_COL");
    const int count = slots != nullptr ? slots->GetElementCount() : 0;
    const CParameter* status = Item(Format("GOOSE_GCB%d_STAT_COL", n));
    for (int m = 1; m <= count && status != nullptr; ++m) {
        // One slot that is not "OK" discards the members gathered so far, so a block is not
        // published with part of its list.
        if (status->GetValue(m - 1) != u"OK") {
            control.members.clear();
            control.memberCount = 0;
            return;
        }
        const CParameter* member = Item(Format("GOPUB%d_%d", n, m));
        // An absent or "None" slot ends the list and keeps what came before it; the status of
        // later slots is then not looked at.
        if (member == nullptr || member->GetValue(0) == u"None")
            return;
        const std::string text = ElementUtf8(*member, 0);
        // One slot can yield three entries: the member itself, then the same object with "q" and
        // with "t". The count is of entries, so two slots with both flags on give 6.
        control.members.push_back(ParseGooseMember(text));
        if ((control.flags & IcdGooseControl::kAddQuality) != 0)
            control.members.push_back(ParseGooseMember(text, "q"));
        if ((control.flags & IcdGooseControl::kAddTime) != 0)
            control.members.push_back(ParseGooseMember(text, "t"));
        control.memberCount = static_cast<int32_t>(control.members.size());
    }
}

void CSclModel::LoadReportControls()
{
    struct Bit {
        const char* suffix;
        uint32_t bit;
        bool bufferedOnly;
    };
    static constexpr Bit kTrgOps[] = {{"_TrgOp_DC", IcdReportControl::kDataChange, false},
                                      {"_TrgOp_QC", IcdReportControl::kQualityChange, false},
                                      {"_TrgOp_DU", IcdReportControl::kDataUpdate, false},
                                      {"_TrgOp_INT", IcdReportControl::kIntegrity, false}};
    static constexpr Bit kOptFields[] = {
        {"_OptFlds_SN", IcdReportControl::kSeqNum, false},     {"_OptFlds_TS", IcdReportControl::kTimeStamp, false},
        {"_OptFlds_RFI", IcdReportControl::kReasonCode, false}, {"_OptFlds_DS", IcdReportControl::kDataSet, false},
        {"_OptFlds_DR", IcdReportControl::kDataRef, false},     {"_OptFlds_BO", IcdReportControl::kBufOvfl, true},
        {"_OptFlds_EID", IcdReportControl::kEntryId, true},     {"_OptFlds_CR", IcdReportControl::kConfigRef, false},
        {"_OptFlds_SEG", IcdReportControl::kSegmentation, false}};

    for (int k = 0; k < kReportControls; ++k) {
        // The first eight positions are buffered blocks B1 to B8; the rest are unbuffered and
        // numbered from 1 again, so k = 8 is U1.
        const bool buffered = k < 8;
        const std::string base = Format("S61850_%cRCB%d", buffered ? 'B' : 'U', buffered ? k + 1 : k - 7);
        IcdReportControl& rc = m_reportControls[static_cast<size_t>(k)];
        // "None" clears the reference, "LLN0.Set1" becomes "Set1", and another name is prefixed
        // with the IED name, the logical device and "/". An absent item keeps the present
        // reference.
        if (const CParameter* item = Item(base + "_DatasetName")) {
            const std::string name = ElementUtf8(*item, 0);
            if (name == "None")
                rc.dataSetRef.clear();
            else if (name.starts_with("LLN0."))
                rc.dataSetRef = Without(name, "LLN0.");
            else
                rc.dataSetRef = m_iedName + std::string(kLdInst) + "/" + name;
        }
        rc.intgPd = ValueOf(base + "_IntgPd", rc.intgPd);
        rc.confRev = ValueOf(base + "_ConfRev", rc.confRev);
        rc.bufTm = ValueOf(base + "_BufTm", rc.bufTm);
        if (const CParameter* item = Item(base + (m_goIdVNames ? "_RptIdV" : "_RptId")))
            rc.rptId = CutForEdition(item->GetValue(0), m_edition);
        for (const Bit& bit : kTrgOps) {
            if (IsOn(base + bit.suffix, false))
                rc.trgOps |= bit.bit;
        }
        for (const Bit& bit : kOptFields) {
            // Options marked bufferedOnly are not even looked up for an unbuffered block, so its
            // item cannot switch them on.
            if ((buffered || !bit.bufferedOnly) && IsOn(base + bit.suffix, false))
                rc.optFields |= bit.bit;
        }
    }
    m_rcbsMode = IsOn("I61850_RCBsMode", false);
}

// The network inputs (NI) or the analogue network inputs (ANI): in use, and for the rows in use
// the identity of their source, ":" MAC ":" APPID ":" confRev ":" dataset index and the optional
// GoID and control-block parts.
void CSclModel::LoadGooseInputs(bool analogue)
{
    const std::string p = analogue ? "GOOSE_ASUB_" : "GOOSE_SUB_";
    std::vector<IcdGooseInput>& rows = analogue ? m_aniRows : m_niRows;
    // The address comes from the same item for both kinds of input; it has no variant of its own
    // for analogue rows.
    const std::string mac = ValueOf("GOOSE_SUB_AddrMAC", "00-00-00-00-00-00");
    CParameter* inUse = Item(p + "IU_COL");
    CParameter* appId = Item(p + "APPID_COL");
    CParameter* confRev = Item(p + "CREV_COL");
    CParameter* index = Item(p + "IDX_COL");
    CParameter* goIdCheck = Item(p + "GOIDCHK_COL");
    CParameter* gcbRefCheck = Item(p + "GCBREFCHK_COL");
    CParameter* bitIndex = analogue ? nullptr : Item("GOOSE_SUB_BITIDX_COL");
    // An absent column supplies "0", so the leading parts of the identity keep their number and
    // position.
    const auto column = [](const CParameter* item, int j) { return item != nullptr ? ElementUtf8(*item, j) : "0"; };

    for (size_t row = 0; row < rows.size(); ++row) {
        IcdGooseInput& input = rows[row];
        const int j = static_cast<int>(row);
        input.inUse = inUse != nullptr && ChoiceAt(*inUse, j) != 0;
        if (input.inUse) {
            // With columns 4, 1 and 2 and the default address this gives
            // ":00-00-00-00-00-00:4:1:2".
            std::string id = ":" + mac + ":" + column(appId, j) + ":" + column(confRev, j) + ":" + column(index, j);
            if (goIdCheck != nullptr) {
                const int32_t g = ChoiceAt(*goIdCheck, j);
                // The separator differs by kind: a network input gets it even when no GoID is
                // selected, an analogue one only when g is above 0. The identity is text, so
                // changing this changes every such row.
                if (!analogue || g > 0)
                    id += ":";
                if (g > 0) {
                    // The choice index g is also the number in the item name, and the position of
                    // the "V" depends on the kind of input.
                    const char* format = analogue        ? "GOOSE_SUB_GOIDV%d"
                                         : m_goIdVNames ? "GOOSE_SUB_GOID%dV"
                                                        : "GOOSE_SUB_GOID%d";
                    if (const CParameter* goId = Item(Format(format, g)))
                        id += ElementUtf8(*goId, 0);
                }
            }
            if (gcbRefCheck != nullptr) {
                // Once the column exists the separator is added for either kind, even when no
                // control block is chosen and nothing follows it.
                id += ":";
                const int32_t c = ChoiceAt(*gcbRefCheck, j);
                if (c > 0) {
                    if (const CParameter* ref = Item(Format("GOOSE_SUB_GCBREF%dV", c)))
                        id += ElementUtf8(*ref, 0);
                }
            }
            input.sourceIdentity = std::move(id);
        }
        // Set for rows not in use as well, unlike the source identity.
        if (bitIndex != nullptr)
            input.description = "Bit" + ElementUtf8(*bitIndex, j);
    }
}

void CSclModel::LoadDynamicDataSets()
{
    for (int i = 1; i <= kDynamicDataSets; ++i) {
        IcdDynamicDataSet& dataSet = m_dynamicDataSets[static_cast<size_t>(i - 1)];
        const CParameter* name = Item(Format("S61850_DDS%d_Name", i));
        // Only a set whose type has choice index 2 and whose name item exists is read; the others
        // keep their array position untouched.
        if (ChoiceOf(Format("S61850_DDS%d_Type", i), 0) != 2 || name == nullptr)
            continue;
        std::vector<std::string> parts;
        // The name must split into exactly two parts: "LLN0.Set1" gives "LLN0" and "Set1".
        // Otherwise both names stay as they were, but the members are still read.
        if (SplitString(ElementUtf8(*name, 0), ".", parts) == 2) {
            dataSet.lnName = parts[0];
            dataSet.dataSetName = parts[1];
        }
        const CParameter* contents = Item(Format("S61850_DDS%dContents", i));
        if (contents == nullptr)
            continue;
        std::vector<std::string> lines;
        SplitString(Utf16ToUtf8(contents->GetValueList().GetText()), "\r\n", lines);
        for (size_t line = 3; line < lines.size(); ++line)
            dataSet.members.push_back(lines[0].empty() ? lines[line] : Without(lines[line], lines[0]));
    }
}
