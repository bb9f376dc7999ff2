#pragma once
// The attributes of an element as the SAX parser of the SCL import hands them over.

#include "iec61850/SclNameCache.h"

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The attributes of an element, read in place from the parser's array (five pointers each:
// local name, prefix, namespace, value start and value end), so that an element whose
// attributes are not read costs nothing; their names are known by code. A qualified attribute
// is not one of the schema's own, which carry no prefix, and is skipped. A value with a
// reference left in it is decoded when it is read.
class SclAttributeList {
public:
    SclAttributeList(const unsigned char** raw, int count, CSclNameCache& names)
        : m_raw(raw), m_count(count), m_names(names)
    {
    }

    // The value of the last attribute of that name: none when there is none.
    std::optional<std::string_view> Find(SclName name) const;
    // Each attribute whose name is one of `names` hands its value to `take` with the index of
    // its name, in the element's order.
    template <class Take>
    void ForEachOf(std::span<const SclName> names, Take take) const
    {
        for (int i = 0; i < m_count; ++i) {
            const SclName name = NameAt(i);
            if (name == SclName::Other)
                continue;
            for (size_t n = 0; n < names.size(); ++n) {
                if (names[n] == name) {
                    take(n, Value(i));
                    break;
                }
            }
        }
    }

private:
    // Other for a qualified attribute.
    SclName NameAt(int index) const;
    std::string_view Value(int index) const;
    const unsigned char** m_raw;
    int m_count;
    CSclNameCache& m_names;
    mutable std::vector<std::unique_ptr<std::string>> m_decoded;  // the values read decoded
};
