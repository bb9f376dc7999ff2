/*
 * Converts texts between the device set and UTF-8 through one table searched in both directions.
 * Each function builds a new string and then moves it over its argument, so the source stays
 * intact while it is read.
 */
#include "common/DeviceCharset.h"

#include "common/Utf8.h"

#include <optional>
#include <utility>

namespace {

struct Mapping {
    unsigned char device;
    char32_t code;
    // False marks a byte that is only read. Both 0x05 and 0x80 give U+03C6, but only 0x80 is true,
    // so the way back has one answer.
    bool toDevice;
};

// 0x9C is not here: it becomes '~' in place, and '~' stays '~' on the way back.
constexpr Mapping kMappings[] = {
    {0x5B, 0x00C4, true},  {0x5C, 0x00D6, true},  {0x5D, 0x00C5, true},  {0x7B, 0x00E4, true},
    {0x7C, 0x00F6, true},  {0x7D, 0x00E5, true},  {0x80, 0x03C6, true},  {0x05, 0x03C6, false},
    {0x81, 0x0394, true},  {0xA7, 0x00B0, false}, {0xB0, 0x00B0, false}, {0xBA, 0x00B0, false},
    {0xF8, 0x00B0, false}, {0xF1, 0x00B1, true},  {0xFB, 0x03E7, false},
};

constexpr unsigned char kTildeByte = 0x9C;

std::optional<char32_t> CharacterOf(unsigned char device)
{
    for (const Mapping& m : kMappings) {
        if (m.device == device)
            return m.code;
    }
    return std::nullopt;
}

std::optional<unsigned char> DeviceByteOf(char32_t code)
{
    for (const Mapping& m : kMappings) {
        if (m.toDevice && m.code == code)
            return m.device;
    }
    return std::nullopt;
}

} // namespace

// Must run only once per text: the degree sign becomes C2 B0, and a second pass would convert its
// B0 again, giving C2 C2 B0.
std::size_t DeviceTextToUtf8(std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    for (char byte : text) {
        auto b = static_cast<unsigned char>(byte);
        if (b == kTildeByte)
            out += '~';
        else if (std::optional<char32_t> code = CharacterOf(b))
            AppendUtf8(out, *code);
        else
            out += byte;
    }
    text = std::move(out);
    return text.size();
}

void Utf8ToDeviceText(std::string& text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::optional<Utf8Char> c = PeekUtf8Char(text, pos);
        if (!c)
            break;
        if (std::optional<unsigned char> device = DeviceByteOf(c->code))
            out += static_cast<char>(*device);
        else
            out.append(text, pos, c->length);
        pos += c->length;
    }
    // Appends the unread rest after an early stop; after a full pass pos equals the size and
    // nothing is added.
    out.append(text, pos);
    text = std::move(out);
}
