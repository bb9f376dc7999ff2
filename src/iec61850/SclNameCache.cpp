/*
 * Turns a name's text into its code by comparing it with a table in enum order, and stores the
 * result under the name's address so that later queries need no text comparison.
 */
#include "iec61850/SclNameCache.h"

#include <iterator>

namespace {

// In the order of SclName.
constexpr std::string_view kTexts[] = {
    "",
    "IED", "SubNetwork", "ConnectedAP", "Address", "GSE", "P", "AccessPoint", "LDevice", "LN0", "LN", "DataSet",
    "ReportControl", "Inputs", "FCDA", "TrgOps", "OptFields", "ExtRef", "GSEControl",
    "name", "manufacturer", "type", "apName", "iedName", "ldInst", "cbName", "clock", "inst", "prefix", "lnClass",
    "lnInst", "fc", "doName", "daName", "desc", "intAddr", "appID", "confRev", "datSet", "rptID", "intgPd",
    "bufTime", "buffered", "indexed", "dchg", "qchg", "dupd", "period", "gi", "includeAll", "seqNum", "timeStamp",
    "dataSet", "reasonCode", "dataRef", "entryID", "configRef", "bufOvfl",
};
// Lookup casts a table index straight to SclName, so a missing entry would shift the codes after
// it. Only the count is checked here, not the order.
static_assert(std::size(kTexts) == static_cast<std::size_t>(SclName::bufOvfl) + 1);

} // namespace

SclName CSclNameCache::Add(std::size_t index, const unsigned char* text)
{
    const SclName name = Lookup(reinterpret_cast<const char*>(text));
    // Filling stops at 512 of the 1024 slots, so the probing in Of always reaches an empty slot
    // and ends.
    if (m_used < kSlots / 2) {
        m_slots[index] = {text, name};
        ++m_used;
    }
    return name;
}

SclName CSclNameCache::Lookup(std::string_view text)
{
    for (std::size_t i = 1; i < std::size(kTexts); ++i) {
        if (kTexts[i] == text)
            return static_cast<SclName>(i);
    }
    return SclName::Other;
}
