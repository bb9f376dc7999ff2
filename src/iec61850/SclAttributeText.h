#pragma once
// Attribute values as the SAX parsers hand them over. Without entity substitution libxml2 keeps
// an ampersand of a value (written "&amp;" or "&#38;" in the file) as the reference "&#38;", so
// that a value would read "BAY&#38;7" where the file means "BAY&7"; the other predefined entities
// and character references arrive decoded already.

#include <algorithm>
#include <string>
#include <string_view>

// The value with every predefined entity ("&amp;", "&lt;", "&gt;", "&quot;", "&apos;") and every
// character reference ("&#38;", "&#x26;") replaced by its character, in UTF-8. A reference to
// any other entity, or one that names no character, is kept as it stands.
std::string DecodeXmlReferences(std::string_view value);

// A plain loop: values are short, and nearly all are read through here.
inline bool HasXmlReference(std::string_view value)
{
    return std::find(value.begin(), value.end(), '&') != value.end();
}
