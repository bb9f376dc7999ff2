/*
 * Looks up attributes by name and tells whether a subscription row names its publisher fully or at
 * least in part.
 */
#include "iec61850/IcdRecords.h"

std::string_view AttrValue(const IcdAttributePairs& atts, std::string_view name)
{
    for (const auto& [n, value] : atts) {
        if (n == name)
            return value;
    }
    return {};
}

std::string IcdDataSetHeader::Name() const
{
    return std::string(AttrValue(attributes, "name"));
}

// The prefix and daName are not tested: a row without them still counts as complete.
bool IcdGooseInput::HasPublisher() const
{
    return !iedName.empty() && !ldInst.empty() && !lnClass.empty() && !lnInst.empty() && !doName.empty();
}

bool IcdGooseInput::HasAnyPublisher() const
{
    return !iedName.empty() || !ldInst.empty() || !lnClass.empty() || !lnInst.empty() || !doName.empty();
}
