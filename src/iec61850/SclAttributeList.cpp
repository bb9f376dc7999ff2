/*
 * Reads attributes straight from the parser's array, copying a value only when it holds an '&';
 * that copy lives as long as the list.
 */
#include "iec61850/SclAttributeList.h"
#include "iec61850/SclAttributeText.h"

SclName SclAttributeList::NameAt(int index) const
{
    const unsigned char* const* a = m_raw + 5 * index;
    return a[1] == nullptr ? m_names.Of(a[0]) : SclName::Other;
}

std::string_view SclAttributeList::Value(int index) const
{
    const unsigned char* const* a = m_raw + 5 * index;
    const std::string_view value(reinterpret_cast<const char*>(a[3]), static_cast<size_t>(a[4] - a[3]));
    if (!HasXmlReference(value))
        return value;
    // Each string has its own heap block, so views returned earlier stay valid when the vector
    // grows.
    return *m_decoded.emplace_back(std::make_unique<std::string>(DecodeXmlReferences(value)));
}

std::optional<std::string_view> SclAttributeList::Find(SclName name) const
{
    for (int i = m_count - 1; i >= 0; --i) {
        if (NameAt(i) == name)
            return Value(i);
    }
    return std::nullopt;
}
