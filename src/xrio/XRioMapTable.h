#pragma once
// The rows of the XRio mapping table ordered by id, byte by byte; rows of one id differ in their
// zone and keep the order in which they were added.

#include "xrio/XRioMapEntry.h"

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

class XRioMapTable {
public:
    using Rows = std::multimap<std::string, XRioMapEntry, std::less<>>;

    // A constant row: zone 1, not a parameter.
    void AddConstant(std::string_view id, std::string_view value);
    // A parameter row of zone 1 without selector, copied, imported into its export parameter.
    void AddParameter(std::string_view id, std::string_view exportParam, std::string_view importXPath);
    // An empty import parameter means the export parameter.
    void AddZoneParameter(std::string_view id, int zone, std::string_view exportParam, std::string_view importXPath,
                          std::string_view selector, XRioValueConversion conversion,
                          std::string_view importParam = {});
    // Overwrites the row of the same id and zone, else adds the row.
    void Insert(std::string_view id, const XRioMapEntry& entry);

    // The value of the first row of that id; empty without one.
    std::string GetValue(std::string_view id) const;
    // The value of the row of that id and zone; empty without one.
    std::string GetZoneValue(std::string_view id, int zone) const;

    const Rows& GetRows() const { return m_rows; }
    Rows& GetRows() { return m_rows; }
    std::size_t Size() const { return m_rows.size(); }

private:
    const XRioMapEntry* Find(std::string_view id, int zone) const;

    Rows m_rows;
};
