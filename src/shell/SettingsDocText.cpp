#include "shell/SettingsDocText.h"

#include "common/DeviceCharset.h"
#include "common/HexEscape.h"
#include "common/Utf8.h"
#include "common/Utf8Check.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

bool IsEscapeAt(std::string_view text, std::size_t pos)
{
    return pos + 2 < text.size() && IsHexDigit(text[pos + 1]) && IsHexDigit(text[pos + 2]);
}

bool HoldsEscape(std::string_view text)
{
    for (std::size_t pos = text.find('$'); pos != std::string_view::npos; pos = text.find('$', pos + 1)) {
        if (IsEscapeAt(text, pos))
            return true;
    }
    return false;
}

// The escaped mark is a line of its own (the writer makes it the last record's).
bool IsMarkedEscaped(std::string_view text)
{
    for (std::size_t pos = text.find(kEscapedDocumentEnd); pos != std::string_view::npos;
         pos = text.find(kEscapedDocumentEnd, pos + 1)) {
        const bool lineStart = pos == 0 || text[pos - 1] == '\n';
        std::string_view rest = text.substr(pos + kEscapedDocumentEnd.size());
        rest = rest.substr(0, rest.find('\n'));
        if (lineStart && rest.find_first_not_of(" \r") == std::string_view::npos)
            return true;
    }
    return false;
}

struct Utf8Verdict {
    bool hasSequence = false;
    bool valid = true;
};

// The verdicts of HasUtf8Sequence and IsValidUtf8 on the whole text, judged only on the runs of
// bytes of 0x80 or more: ASCII bytes are never judged and end every sequence, so the runs give the
// same answers, and a file of ASCII is passed over a word at a time.
Utf8Verdict JudgeUtf8(std::string_view text)
{
    Utf8Verdict verdict;
    std::size_t pos = FindHighByte(text, 0);
    while (pos < text.size()) {
        std::size_t end = pos;
        while (end < text.size() && static_cast<unsigned char>(text[end]) >= 0x80)
            ++end;
        std::string_view run = text.substr(pos, end - pos);
        verdict.hasSequence = verdict.hasSequence || HasUtf8Sequence(run);
        verdict.valid = verdict.valid && IsValidUtf8(run);
        if (verdict.hasSequence && !verdict.valid)
            break;
        pos = FindHighByte(text, end);
    }
    return verdict;
}

int UnescapeAll(std::string& text)
{
    std::size_t first = text.find('$');
    if (first == std::string::npos || !HoldsEscape(std::string_view(text).substr(first)))
        return 0;
    std::string tail = text.substr(first);
    int count = UnescapeHexA(tail);
    text.resize(first);
    text += tail;
    return count;
}

} // namespace

std::size_t FindHighByte(std::string_view text, std::size_t pos)
{
    constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
    while (pos + 8 <= text.size()) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + pos, sizeof word);
        if ((word & kHighBits) != 0)
            break;
        pos += 8;
    }
    while (pos < text.size() && static_cast<unsigned char>(text[pos]) < 0x80)
        ++pos;
    return pos;
}

DocTextForm DecodeDocumentText(std::string& text)
{
    if (IsMarkedEscaped(text)) {
        UnescapeAll(text);
        return DocTextForm::Utf8Escaped;
    }
    Utf8Verdict verdict = JudgeUtf8(text);
    if (verdict.hasSequence && verdict.valid)
        return DocTextForm::Utf8;
    // A text left unchanged by the escapes keeps its verdict.
    int replaced = UnescapeAll(text);
    if (replaced > 0 || (!verdict.hasSequence && !verdict.valid)) {
        DeviceTextToUtf8(text);
        return DocTextForm::DeviceCharset;
    }
    return DocTextForm::Utf8;
}

bool AppendEscaped(std::string& out, std::string_view text)
{
    bool escaped = false;
    std::size_t done = 0;
    for (std::size_t pos = text.find('$'); pos != std::string_view::npos; pos = text.find('$', pos + 1)) {
        if (!IsEscapeAt(text, pos))
            continue;
        out.append(text, done, pos + 1 - done);
        out += "24";
        done = pos + 1;
        escaped = true;
    }
    out.append(text, done);
    return escaped;
}

std::string NormalizeUtf8(std::string_view text)
{
    text = text.substr(0, text.find('\0'));
    if (FindHighByte(text, 0) == text.size())
        return std::string(text);
    return Utf16ToUtf8(Utf8ToUtf16(text));
}

std::size_t Utf16Length(std::string_view utf8)
{
    std::size_t pos = FindHighByte(utf8, 0);
    std::size_t length = pos;
    for (; pos < utf8.size(); ++pos) {
        auto b = static_cast<unsigned char>(utf8[pos]);
        if ((b & 0xC0) != 0x80)
            ++length;
        if ((b & 0xF8) == 0xF0)
            ++length;
    }
    return length;
}
