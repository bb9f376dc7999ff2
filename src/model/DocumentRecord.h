#pragma once
// What the model's records in a settings document share: the sizes of the buffers the texts are
// cut to (terminators included), and the name that starts a record.

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr std::size_t kDocNameBuffer = 32;
inline constexpr std::size_t kDocUnitBuffer = 21;
inline constexpr std::size_t kDocAccessBuffer = 21;
inline constexpr std::size_t kDocLabelBuffer = 65;
inline constexpr std::size_t kDocDescriptionBuffer = 221;
inline constexpr std::size_t kDocTypeKeywordBuffer = 15;

// A record whose keyword holds nothing is not written at all, so a group or an item without a
// name would make the whole save fail: its record starts with one blank instead, which reads back
// as the empty name.
inline std::string_view DocumentRecordName(std::string_view name)
{
    return name.empty() ? std::string_view(" ") : name;
}

inline std::u16string_view DocumentRecordName(std::u16string_view name)
{
    return name.empty() ? std::u16string_view(u" ") : name;
}
