/*
 * Holds the mapping rows in a multimap and keeps at most one row per id and zone among those added
 * through Insert. The Add functions build an entry and pass it there; the lookups go by id and
 * zone, or by id alone for the first row.
 */
#include "xrio/XRioMapTable.h"

void XRioMapTable::AddConstant(std::string_view id, std::string_view value)
{
    XRioMapEntry entry;
    entry.value = value;
    Insert(id, entry);
}

void XRioMapTable::AddParameter(std::string_view id, std::string_view exportParam, std::string_view importXPath)
{
    AddZoneParameter(id, 1, exportParam, importXPath, {}, XRioValueConversion::ConvCopy);
}

void XRioMapTable::AddZoneParameter(std::string_view id, int zone, std::string_view exportParam,
                                    std::string_view importXPath, std::string_view selector,
                                    XRioValueConversion conversion, std::string_view importParam)
{
    XRioMapEntry entry;
    entry.zone = zone;
    entry.isParameter = true;
    entry.importXPath = importXPath;
    entry.exportParam = exportParam;
    // The fallback is resolved here, so readers of a row need not know that the argument was
    // empty.
    entry.importParam = importParam.empty() ? exportParam : importParam;
    entry.selector = selector;
    entry.conversion = conversion;
    Insert(id, entry);
}

// Adding zones 1, 3 and 1 again under one id leaves two rows, with zone 1 still first.
void XRioMapTable::Insert(std::string_view id, const XRioMapEntry& entry)
{
    auto [first, last] = m_rows.equal_range(id);
    for (auto row = first; row != last; ++row) {
        if (row->second.zone == entry.zone) {
            // Replaces the whole entry, including a value already filled in, but not its place in
            // the order.
            row->second = entry;
            return;
        }
    }
    // Inserted after the rows of the same id, so that they keep the order they were added in.
    m_rows.emplace_hint(last, std::string(id), entry);
}

const XRioMapEntry* XRioMapTable::Find(std::string_view id, int zone) const
{
    auto [first, last] = m_rows.equal_range(id);
    for (auto row = first; row != last; ++row) {
        if (row->second.zone == zone)
            return &row->second;
    }
    return nullptr;
}

std::string XRioMapTable::GetValue(std::string_view id) const
{
    // find() may give any row of the id; the first one in table order is the lower bound.
    const auto row = m_rows.lower_bound(id);
    // The lower bound may be a row of the next greater id, so the key has to be compared as well.
    return row == m_rows.end() || row->first != id ? std::string() : row->second.value;
}

std::string XRioMapTable::GetZoneValue(std::string_view id, int zone) const
{
    const XRioMapEntry* entry = Find(id, zone);
    return entry == nullptr ? std::string() : entry->value;
}
