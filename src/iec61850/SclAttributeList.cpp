#include "iec61850/SclAttributeList.h"
#include "iec61850/SclAttributeText.h"

#include <algorithm>
#include <cstring>

namespace {

std::string_view AsText(const unsigned char* text)
{
    return text != nullptr ? std::string_view(reinterpret_cast<const char*>(text)) : std::string_view();
}

} // namespace

int SclAttributeList::NextPlain(int index) const
{
    while (index < m_count && m_raw[5 * index + 1] != nullptr)
        ++index;
    return std::min(index, m_count);
}

// Compared in place, without measuring the parser's name first.
bool SclAttributeList::NameIs(int index, std::string_view name) const
{
    const unsigned char* const* a = m_raw + 5 * index;
    const char* raw = reinterpret_cast<const char*>(a[0]);
    return a[1] == nullptr && !name.empty() && raw[0] == name[0] && std::strncmp(raw, name.data(), name.size()) == 0 &&
           raw[name.size()] == '\0';
}

std::string_view SclAttributeList::NameAt(int index) const
{
    return AsText(m_raw[5 * index]);
}

std::string_view SclAttributeList::Value(int index) const
{
    const unsigned char* const* a = m_raw + 5 * index;
    const std::string_view value(reinterpret_cast<const char*>(a[3]), static_cast<size_t>(a[4] - a[3]));
    if (!HasXmlReference(value))
        return value;
    return *m_decoded.emplace_back(std::make_unique<std::string>(DecodeXmlReferences(value)));
}

SclAttribute SclAttributeList::At(int index) const
{
    return {AsText(m_raw[5 * index]), Value(index)};
}

std::optional<std::string_view> SclAttributeList::Find(std::string_view name) const
{
    for (int i = m_count - 1; i >= 0; --i) {
        if (NameIs(i, name))
            return Value(i);
    }
    return std::nullopt;
}
