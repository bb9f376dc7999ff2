#pragma once
// The text operations kept with the device model.

#include <string>

// Replaces, in place, the characters of a UTF-8 text that the relay's 7-bit set writes otherwise:
// Ä [, Å ], Ö \, ä {, å }, ö |, ø 0x80, ° 0xF8, ± 0xF1, and the typographic apostrophe (U+2019) and
// the acute accent (U+00B4) an apostrophe. It works on characters, not on the bytes of their UTF-8
// form; every other character, and any byte that begins none, stays as it is.
void ToDeviceCharset(std::string& text);

// Replaces, in place, each "$" followed by two hexadecimal digits (either case) by the byte they
// give. A "$" without two such digits after it stays as it is.
void UnescapeHexPairs(std::string& text);
