#pragma once
// The value of one hexadecimal digit, -1 for anything else. Device texts escape bytes with
// upper-case digits only ("$4a" is no escape); checksums and dumps are read in either case.

inline constexpr int UpperHexDigit(char32_t c)
{
    if (c >= U'0' && c <= U'9')
        return static_cast<int>(c - U'0');
    if (c >= U'A' && c <= U'F')
        return static_cast<int>(c - U'A') + 10;
    return -1;
}

inline constexpr int HexDigit(char32_t c)
{
    if (c >= U'a' && c <= U'f')
        return static_cast<int>(c - U'a') + 10;
    return UpperHexDigit(c);
}

// Bytes above 127 in a narrow text are no digits, whatever the sign of char.
inline constexpr int UpperHexDigit(char c) { return UpperHexDigit(static_cast<char32_t>(static_cast<unsigned char>(c))); }
inline constexpr int HexDigit(char c) { return HexDigit(static_cast<char32_t>(static_cast<unsigned char>(c))); }
inline constexpr int UpperHexDigit(char16_t c) { return UpperHexDigit(static_cast<char32_t>(c)); }
inline constexpr int HexDigit(char16_t c) { return HexDigit(static_cast<char32_t>(c)); }
