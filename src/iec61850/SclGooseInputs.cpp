// CSclConfigurator: the GOOSE subscriptions. The inputs of the chosen LDevice fill the device's
// subscription rows by position (NI rows, then ANI rows); each row takes a publisher whose MAC
// address is one the device filters.
#include "iec61850/SclConfigurator.h"

#include "common/FormatText.h"
#include "common/Utf8.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

// The text before the first separator; `text` keeps what follows it (nothing without one).
std::u16string SplitOffToken(std::u16string& text, char16_t separator)
{
    // With "a:b" the token is "a" and `text` becomes "b". Without a separator the whole text is
    // the token and `text` becomes empty, so further calls just return empty tokens.
    const size_t at = text.find(separator);
    std::u16string token = text.substr(0, at);
    text = at == std::u16string::npos ? std::u16string() : text.substr(at + 1);
    return token;
}

// A decimal number as the C library reads it; 0 when there is none.
int32_t Decimal(std::u16string_view text)
{
    // Reading stops at the first character that is no digit: "12ab" gives 12.
    return static_cast<int32_t>(std::strtol(Utf16ToUtf8(text).c_str(), nullptr, 10));
}

// "Bit" and a number; 0 when the desc is no such text.
int32_t BitIndex(std::u16string_view desc)
{
    constexpr std::u16string_view kBit = u"Bit";
    // The comparison is case-sensitive, and a desc shorter than "Bit" simply fails it. "Bit12"
    // gives 12, "bit12" gives 0.
    if (desc.substr(0, kBit.size()) != kBit)
        return 0;
    return Decimal(desc.substr(kBit.size()));
}

// The bit index and the MAC column take no part: both are filled in only after duplicates have
// been dropped.
bool SameSource(const SclGooseSource& a, const SclGooseSource& b)
{
    return a.confRev == b.confRev && a.appId == b.appId && a.macAddress == b.macAddress &&
           a.datasetIndex == b.datasetIndex;
}

// The member's fc is not compared. An empty text matches only an empty text, so a missing prefix
// on one side is a mismatch if the other has one.
bool SamePoint(const SclFcda& fcda, const SclExtRef& ref)
{
    return fcda.daName == ref.daName && fcda.doName == ref.doName && fcda.ldInst == ref.ldInst &&
           fcda.lnClass == ref.lnClass && fcda.lnInst == ref.lnInst && fcda.prefix == ref.prefix;
}

// The first match wins when several sources share the MAC. The pointer leads into `sources` and
// holds only while that vector is unchanged.
const SclGooseSource* FindSourceByMac(const std::vector<SclGooseSource>& sources, std::u16string_view mac)
{
    const auto found = std::find_if(sources.begin(), sources.end(),
                                    [&](const SclGooseSource& source) { return source.macAddress == mac; });
    return found == sources.end() ? nullptr : &*found;
}

// `a` is taken by value, so the caller's set stays as it was for its next trial.
std::set<int> Union(std::set<int> a, const std::set<int>& b)
{
    a.insert(b.begin(), b.end());
    return a;
}

} // namespace

// Collects the candidate sources of one input. A publisher found by its IED name is searched for
// datasets that hold the point; the stored address tail is read only when no such IED is found. A
// known publisher without a matching member therefore gives an empty list.
std::vector<SclGooseSource> CSclConfigurator::ResolveExtRef(const SclExtRef& ref) const
{
    std::vector<SclGooseSource> sources;
    const SclIed* publisher = ref.iedName.empty() ? nullptr : FindIed(ref.iedName);
    if (publisher != nullptr) {
        for (const SclAccessPoint& ap : publisher->accessPoints) {
            for (const SclLDevice& ld : ap.lDevices) {
                for (const SclGseControl& control : ld.gseControls) {
                    for (const SclDataSet& dataSet : ld.dataSets) {
                        // A control block is tied to its dataset by name, within the same logical
                        // device.
                        if (dataSet.name != control.datSet)
                            continue;
                        for (size_t idx = 0; idx < dataSet.fcdas.size(); ++idx) {
                            if (!SamePoint(dataSet.fcdas[idx], ref) || ap.connectedAp == nullptr)
                                continue;
                            const SclGse* gse = FindGse(ap.connectedAp, control.name, ld.inst);
                            if (gse == nullptr)
                                continue;
                            // The index counts the members from 0, so a match on the fourth member
                            // gives 3.
                            SclGooseSource source{gse->macAddress, static_cast<int32_t>(idx), gse->appId,
                                                  control.confRev, true};
                            // Control blocks can lead to the same stream and position; one entry
                            // is enough for the choice of a MAC.
                            if (std::none_of(sources.begin(), sources.end(),
                                             [&](const SclGooseSource& s) { return SameSource(s, source); }))
                                sources.push_back(std::move(source));
                        }
                    }
                }
            }
        }
    } else if (!ref.intAddrTail.empty()) {
        // The source identity that this program writes into the inputs of its own files.
        std::u16string tail(ref.intAddrTail);
        // The tail is read in the order MAC, APPID, confRev, index: "01-0C-CD-01-00-01:0001:1:3"
        // gives confRev 1 and index 3. The MAC itself must hold no colon, as the first one ends
        // it. Fields missing at the end become empty or 0.
        SclGooseSource source;
        source.macAddress = SplitOffToken(tail, u':');
        source.appId = SplitOffToken(tail, u':');
        source.confRev = Decimal(SplitOffToken(tail, u':'));
        source.datasetIndex = Decimal(SplitOffToken(tail, u':'));
        source.valid = true;
        sources.push_back(std::move(source));
    }
    // The bit belongs to the input, not to the publisher, so all its sources get the same one.
    const int32_t bit = BitIndex(ref.desc);
    for (SclGooseSource& source : sources)
        source.bitIndex = bit;
    return sources;
}

void CSclConfigurator::ApplyGooseInputs(SclLDevice& lDevice)
{
    // Negative counts are taken as 0. With 8 NI and 4 ANI rows the first 12 inputs are resolved,
    // and input 8 is the first ANI row.
    const size_t rows = static_cast<size_t>(std::max(0, m_niCount) + std::max(0, m_aniCount));
    std::vector<std::vector<SclGooseSource>> sources;
    for (size_t j = 0; j < lDevice.extRefs.size() && j < rows; ++j)
        sources.push_back(ResolveExtRef(lDevice.extRefs[j]));
    // Reset first, because the methods below set the mark only for resolved inputs and return
    // early when no assignment is found.
    for (SclExtRef& ref : lDevice.extRefs)
        ref.applied = false;
    if (m_macColumns <= 1)
        ApplyGooseInputsSingleMac(lDevice, sources);
    else
        ApplyGooseInputsMultiMac(lDevice, sources);
}

// With one MAC filter all rows must share a publisher address. The first input that has sources
// proposes its MACs and each later one strikes those it cannot use: {A, B} followed by {B, C}
// leaves B. Inputs without sources have no say.
void CSclConfigurator::ApplyGooseInputsSingleMac(SclLDevice& lDevice,
                                                 const std::vector<std::vector<SclGooseSource>>& sources)
{
    // The MACs that every input with a publisher can be fed from.
    std::vector<std::u16string> candidates;
    // Still true after the loop when no input had a source, which tells "nothing to subscribe"
    // from "no common MAC" below.
    bool first = true;
    for (const auto& ofRef : sources) {
        if (ofRef.empty())
            continue;
        if (first) {
            for (const SclGooseSource& source : ofRef)
                candidates.push_back(source.macAddress);
            first = false;
        } else {
            std::erase_if(candidates, [&](const std::u16string& mac) { return FindSourceByMac(ofRef, mac) == nullptr; });
        }
    }
    if (candidates.empty()) {
        DisableGooseInputs();
        // The message is for inputs that have sources but share no MAC; without any source the
        // inputs are disabled silently.
        if (!first)
            ShowMessage(std::string(kMultipleMacs));
        return;
    }
    const std::u16string mac = candidates.front();
    for (size_t j = 0; j < sources.size(); ++j) {
        const SclGooseSource* source = FindSourceByMac(sources[j], mac);
        if (source != nullptr)
            WriteGooseInputRow(static_cast<int>(j), *source);
        else
            ClearGooseInputRow(static_cast<int>(j));
        lDevice.extRefs[j].applied = source != nullptr;
    }
    SetParamText("GOOSE_SUB_AddrMAC", {}, mac);
    SetParamEnum("GOOSE_SUB_Enable", {}, 1);
    UploadExtRefs(lDevice);
}

// Several MAC filters are available, so the task is to pick at most m_macColumns addresses that
// together feed every input with a source. masks[k] holds the inputs that macs[k] can feed, and
// `target` is the union of all masks.
void CSclConfigurator::ApplyGooseInputsMultiMac(SclLDevice& lDevice,
                                                const std::vector<std::vector<SclGooseSource>>& sources)
{
    std::vector<std::u16string> macs;
    std::vector<std::set<int>> masks;
    std::set<int> target;
    for (size_t j = 0; j < sources.size(); ++j) {
        for (const SclGooseSource& source : sources[j]) {
            auto found = std::find(macs.begin(), macs.end(), source.macAddress);
            if (found == macs.end()) {
                macs.push_back(source.macAddress);
                masks.emplace_back();
                // The push_back may have moved the vector's storage, so the iterator is taken
                // again before it serves as an index.
                found = macs.end() - 1;
            }
            masks[static_cast<size_t>(found - macs.begin())].insert(static_cast<int>(j));
            target.insert(static_cast<int>(j));
        }
    }
    // Each slot holds an index into `macs`; -1 marks a column that stays unused.
    std::vector<int> slots(static_cast<size_t>(m_macColumns), -1);
    if (!FindMaskCover(1, m_macColumns, 0, target, {}, masks, slots)) {
        DisableGooseInputs();
        ShowMessage(FormatText(kTooManyMacs.data(), m_macColumns));
        return;
    }
    for (size_t i = 0; i < sources.size(); ++i) {
        bool applied = false;
        // The lowest column whose MAC can feed the input gets it, even if a later one could too.
        for (size_t column = 0; column < slots.size() && !applied; ++column) {
            if (slots[column] < 0)
                continue;
            const SclGooseSource* found = FindSourceByMac(sources[i], macs[static_cast<size_t>(slots[column])]);
            if (found == nullptr)
                continue;
            // A copy, since the column belongs to this assignment and the resolved sources are
            // const.
            SclGooseSource source = *found;
            source.macColumn = static_cast<int32_t>(column);
            WriteGooseInputRow(static_cast<int>(i), source);
            applied = true;
        }
        if (!applied)
            ClearGooseInputRow(static_cast<int>(i));
        lDevice.extRefs[i].applied = applied;
    }
    for (size_t column = 0; column < slots.size(); ++column) {
        // The first column is addressed by an empty name part, the second by "2", the third by
        // "3".
        if (slots[column] >= 0)
            SetParamText("GOOSE_SUB_AddrMAC", column == 0 ? std::string() : std::to_string(column + 1),
                         macs[static_cast<size_t>(slots[column])]);
    }
    SetParamEnum("GOOSE_SUB_Enable", {}, 1);
    UploadExtRefs(lDevice);
}

// Depth-first search for masks whose union is `target`; `depth` counts from 1 and fills
// slots[depth - 1]. With 2 columns and the masks {0,1}, {1,2}, {2,3}, no single mask fits; mask 0
// is then kept, and at depth 2 mask 2 completes {0,1,2,3}, so the slots become 0 and 2.
bool CSclConfigurator::FindMaskCover(int depth, int columns, int start, const std::set<int>& target,
                                     const std::set<int>& current, const std::vector<std::set<int>>& masks,
                                     std::vector<int>& slots)
{
    const int count = static_cast<int>(masks.size());
    if (count == 0)
        return true;
    // With enough columns each MAC gets its own and no search is needed. Both numbers are the same
    // at every depth, so only the outermost call can end here.
    if (count <= columns) {
        for (int i = 0; i < count; ++i)
            slots[static_cast<size_t>(i)] = i;
        return true;
    }
    for (int i = start; i < count; ++i) {
        // Equality is a sufficient test because `target` already holds the inputs of all masks, so
        // no union can exceed it.
        if (Union(current, masks[static_cast<size_t>(i)]) == target) {
            slots[static_cast<size_t>(depth - 1)] = i;
            return true;
        }
    }
    if (depth >= columns)
        return false;
    // Starting the next level at i + 1 tries each combination once. Slots are written only on
    // success, so a failed branch leaves nothing behind.
    for (int i = start; i < count; ++i) {
        if (FindMaskCover(depth + 1, columns, i + 1, target, Union(current, masks[static_cast<size_t>(i)]), masks,
                          slots)) {
            slots[static_cast<size_t>(depth - 1)] = i;
            return true;
        }
    }
    return false;
}

void CSclConfigurator::WriteGooseInputRow(int position, const SclGooseSource& source)
{
    if (!source.valid)
        return;
    // Positions run through the NI rows first: with 8 of them, position 10 is ANI row 2.
    const bool ni = position < m_niCount;
    const int row = ni ? position : position - m_niCount;
    const std::string family = ni ? "GOOSE_SUB_" : "GOOSE_ASUB_";
    SetParamText(family, "APPID_COL", source.appId, row);
    SetParamInt(family, "CREV_COL", source.confRev, row);
    SetParamInt(family, "IDX_COL", source.datasetIndex, row);
    // Only the NI rows have a bit index column.
    if (ni)
        SetParamInt(family, "BITIDX_COL", source.bitIndex, row);
    SetParamEnum(family, "GOIDCHK_COL", 0, row);
    SetParamEnum(family, "GCBREFCHK_COL", 0, row);
    SetParamEnum(family, "IU_COL", 1, row);
    if (m_macColumns > 1)
        SetParamEnum(family, "MAC_COL", source.macColumn, row);
}

// Only the in-use column is written; the other columns of the row keep their values.
void CSclConfigurator::ClearGooseInputRow(int position)
{
    if (position < m_niCount)
        SetParamEnum("GOOSE_SUB_IU_COL", {}, 0, position);
    else
        SetParamEnum("GOOSE_ASUB_IU_COL", {}, 0, position - m_niCount);
}

// Turns off the rows of both families, then the subscription as a whole, and sends an extref size
// of 0 in place of the upload.
void CSclConfigurator::DisableGooseInputs()
{
    for (int row = 0; row < m_niCount + m_aniCount; ++row)
        ClearGooseInputRow(row);
    SetParamEnum("GOOSE_SUB_Enable", {}, 0);
    Send("s extrefsize=0");
}
