#pragma once
// The name that starts a record of a settings document. A record whose keyword holds nothing is not
// written at all, so a group or an item without a name would make the whole save fail: its record
// starts with one blank instead, which reads back as the empty name.

#include <string>
#include <string_view>

inline std::string_view DocumentRecordName(std::string_view name)
{
    return name.empty() ? std::string_view(" ") : name;
}

inline std::u16string_view DocumentRecordName(std::u16string_view name)
{
    return name.empty() ? std::u16string_view(u" ") : name;
}
