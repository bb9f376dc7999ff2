#pragma once
// "$XX" escapes in device and document texts: '$' and two hexadecimal digits stand for the
// character of that value. Only '0'-'9' and 'A'-'F' count as digits; "$4a" stays as it is. A
// '$' followed by one digit and then a non-digit is passed over together with that digit.
// "$00" gives a NUL, and the text ends there.

#include <string>

// Undoes the escapes in place; returns the number of replacements.
int UnescapeHexA(std::string& text);

// The same on a UTF-16 text, each escape becoming the character of that value.
void UnescapeHexW(std::u16string& text);
