#pragma once
// The 7-bit national character set of older relays: ASCII with the bracket and brace positions
// carrying the Swedish/Finnish letters, plus a few bytes above 127 for symbols.
//
//   device byte            character        device to UTF-8   UTF-8 to device
//   0x5B 0x5C 0x5D         Ä Ö Å            yes               yes
//   0x7B 0x7C 0x7D         ä ö å            yes               yes
//   0x05, 0x80             φ U+03C6         yes (both)        yes, to 0x80
//   0x81                   Δ U+0394         yes               yes
//   0x9C                   '~'              yes (in place)    no
//   0xA7 0xB0 0xBA 0xF8    ° U+00B0         yes (all four)    no, stays UTF-8
//   0xF1                   ± U+00B1         yes               yes, to 0xF1
//   0xFB                   U+03E7           yes               no
//
// Every other byte passes unchanged both ways.

#include <cstddef>
#include <string>

// Converts a device text to UTF-8 in place (each converted byte grows by at most one) and returns
// the end. It does not recognise UTF-8: apply it only to texts of relays that use the 7-bit set.
std::size_t DeviceTextToUtf8(std::string& text);

// Converts a UTF-8 text to the device set in place (it never grows), one character at a time by
// its lead byte; a byte that cannot begin a character, or a sequence cut short by the end, ends
// the conversion and the rest stays as it is.
void Utf8ToDeviceText(std::string& text);
