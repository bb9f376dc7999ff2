#pragma once
// Whether a text is UTF-8, and the repair of device replies that mix UTF-8 with stray Latin-1
// bytes. A multi-byte sequence is well formed when its lead byte (110xxxxx, 1110xxxx, 11110xxx)
// is followed by exactly 1, 2 or 3 continuation bytes (10xxxxxx) and then by a byte that is not
// one, or by the end. Bytes below 0x80, stray continuation bytes and 0xF8-0xFF are not judged.

#include <filesystem>
#include <string>
#include <string_view>

// True when at least one lead byte begins a well-formed sequence.
bool HasUtf8Sequence(std::string_view text);

// False at the first lead byte that does not begin a well-formed sequence, true otherwise.
bool IsValidUtf8(std::string_view text);

// HasUtf8Sequence over the first 1023 bytes of a file at most; false for a file that cannot be
// opened or read, or that is empty.
bool IsUtf8File(const std::filesystem::path& path);

// Repairs in one pass: a lead byte followed by a continuation byte is kept and the continuation
// bytes its form needs are filled with 0x80 where missing (not at the very end of the text);
// every other byte of 0x80 or more is taken as Latin-1 and becomes its two-byte form.
void RepairUtf8(std::string& text);
