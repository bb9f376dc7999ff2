#pragma once
// The Windows-1252 code page, by an explicit table: relays and their files use it whatever the
// system's own code page is (Linux has none).

#include <optional>
#include <string>
#include <string_view>

// Every byte is a character; the five bytes the code page leaves undefined pass as U+0080 to
// U+009F, as the system's conversion does.
std::u16string Windows1252ToUtf16(std::string_view text);
// None when a character has no byte in the code page.
std::optional<std::string> Utf16ToWindows1252(std::u16string_view text);
