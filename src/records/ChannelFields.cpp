/*
 * Converts the fields of channel lines between their written form and the one the model keeps.
 * ReadTextField and AppendTextField are a pair: an escape added to one must be known to the other.
 * The number readers leave their output alone on failure, so callers can keep a default in it.
 */
#include "records/ChannelFields.h"

#include "common/DeviceCharset.h"
#include "common/HexEscape.h"
#include "common/Utf8.h"
#include "common/Utf8Check.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace {

// True only when all three characters are there, so ReadTextField may look at field[i + 2] without
// a length check.
bool IsEscape(std::string_view text, std::size_t pos)
{
    const std::string_view rest = text.substr(pos);
    return rest.starts_with("$2C") || rest.starts_with("$24");
}

} // namespace

bool ReadTextField(std::string_view field, std::size_t limit, std::string& out)
{
    std::string text;
    text.reserve(field.size() + 1);
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (IsEscape(field, i)) {
            text += field[i + 2] == 'C' ? ',' : '$';
            // Two here and one from the loop step over the three characters of the escape.
            i += 2;
        } else {
            text += field[i];
        }
    }
    // The repair completes a sequence cut short only when something follows it.
    text += ' ';
    RepairUtf8(text);
    text.pop_back();
    // The limit counts characters after unescaping and repair, not bytes of the file. A refused
    // field leaves out unchanged.
    if (Utf8CharCount(text) > limit)
        return false;
    out = std::move(text);
    return true;
}

void AppendTextField(std::string& out, std::string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == ',')
            out += "$2C";
        else if (IsEscape(text, i))
            out += "$24";
        else
            out += text[i];
    }
}

bool ReadDoubleField(std::string_view field, double& value)
{
    // The copy supplies the terminating zero that sscanf needs and a string_view may lack. Text
    // after the number is ignored.
    return std::sscanf(std::string(field).c_str(), "%lG", &value) == 1;
}

bool ReadLongField(std::string_view field, int64_t& value)
{
    long v = 0;
    // At most 18 characters are read, which cannot overflow a 64-bit long.
    if (std::sscanf(std::string(field).c_str(), "%18ld", &v) != 1)
        return false;
    value = v;
    return true;
}

bool ReadUnsignedField(std::string_view field, uint64_t& value)
{
    unsigned long v = 0;
    if (std::sscanf(std::string(field).c_str(), "%18lu", &v) != 1)
        return false;
    value = v;
    return true;
}

uint32_t ClampToUint32(uint64_t value)
{
    return static_cast<uint32_t>(std::min<uint64_t>(value, std::numeric_limits<uint32_t>::max()));
}

std::string DeviceChannelText(std::string_view word, bool convert, std::size_t limit)
{
    std::string text(word);
    UnescapeHexA(text);
    if (convert)
        DeviceTextToUtf8(text);
    // The repair completes a sequence cut short only when something follows it.
    text += ' ';
    RepairUtf8(text);
    text.pop_back();
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a character and are not counted, so the cut falls
        // between characters. With limit 2 and three two-byte characters the text is cut at byte
        // 4.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && chars++ == limit) {
            text.resize(i);
            break;
        }
    }
    return text;
}
