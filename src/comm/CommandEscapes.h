#pragma once
// The "$XX" escapes of the port's own command bytes: '$' and two upper-case hexadecimal digits
// stand for a byte that cannot travel in a command or a reply.

#include <cstddef>
#include <string>

class CCommandEscapes {
public:
    // Replaces, in place, every "$" and two digits of 0-9 and A-F whose value is not 0 by that
    // byte ("$00" and lower-case digits stay as they are).
    static void Unescape(std::string& text);
    // Writes the byte at `position` as "$XX"; the position after it.
    static size_t EscapeByte(std::string& text, size_t position);
    // Escapes every byte 1 to 8, 127 and 128 to 255 and, on SPA-bus, also '&', '/', '<' and '>'.
    static void EscapeSpecial(std::string& text, bool spaBus);
};
