#include "shell/SettingsDocText.h"

#include "common/DeviceCharset.h"
#include "common/HexEscape.h"
#include "common/Utf8.h"
#include "common/Utf8Check.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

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

void UnescapeAll(std::string& text)
{
    std::size_t first = text.find('$');
    if (first == std::string::npos)
        return;
    std::string tail = text.substr(first);
    UnescapeHexA(tail);
    text.resize(first);
    text += tail;
}

} // namespace

std::size_t FindHighByte(std::string_view text, std::size_t pos)
{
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


namespace {

// Calls `visit` with 8-byte words that together cover the text: a text shorter than a word is
// padded with blanks, and the last word of a longer one overlaps the word before it, which is
// harmless to marks that are only ever added.
template <typename Visit>
void ForEachWord(std::string_view text, Visit visit)
{
    std::uint64_t word;
    if (text.size() < sizeof word) {
        char padded[sizeof word] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
        for (std::size_t i = 0; i < text.size(); ++i)
            padded[i] = text[i];
        std::memcpy(&word, padded, sizeof word);
        visit(word);
        return;
    }
    for (std::size_t pos = 0; pos + sizeof word <= text.size(); pos += sizeof word) {
        std::memcpy(&word, text.data() + pos, sizeof word);
        visit(word);
    }
    std::memcpy(&word, text.data() + text.size() - sizeof word, sizeof word);
    visit(word);
}

// The high bits of the bytes of a word that are zero: subtracting 1 from a zero byte borrows into
// a high bit that the byte did not have.
constexpr std::uint64_t ZeroBytes(std::uint64_t word)
{
    return (word - kOnes) & ~word & kHighBits;
}

constexpr std::uint64_t NotPlainBytes(std::uint64_t word)
{
    return (word & kHighBits) | ZeroBytes(word);
}

} // namespace

TextScan ScanText(std::string_view text)
{
    std::uint64_t notPlain = 0;
    std::uint64_t lineFeed = 0;
    std::uint64_t dollar = 0;
    ForEachWord(text, [&](std::uint64_t word) {
        notPlain |= NotPlainBytes(word);
        lineFeed |= ZeroBytes(word ^ (kOnes * '\n'));
        dollar |= ZeroBytes(word ^ (kOnes * '$'));
    });
    return {notPlain == 0, lineFeed == 0, dollar == 0};
}

bool IsPlainAscii(std::string_view text)
{
    std::uint64_t notPlain = 0;
    ForEachWord(text, [&](std::uint64_t word) { notPlain |= NotPlainBytes(word); });
    return notPlain == 0;
}

DocTextForm ClassifyDocumentText(std::string_view text)
{
    if (IsMarkedEscaped(text))
        return DocTextForm::Utf8Escaped;
    const Utf8Verdict verdict = JudgeUtf8(text);
    if (verdict.hasSequence && verdict.valid)
        return DocTextForm::Utf8;
    // An escape replaced, or no UTF-8 at all. A text that no escape changes keeps its verdict.
    if (HoldsEscape(text) || (!verdict.hasSequence && !verdict.valid))
        return DocTextForm::DeviceCharset;
    return DocTextForm::Utf8;
}

void ApplyDocumentForm(std::string& text, DocTextForm form)
{
    if (form == DocTextForm::Utf8)
        return;
    UnescapeAll(text);
    if (form == DocTextForm::DeviceCharset)
        DeviceTextToUtf8(text);
}

DocTextForm DecodeDocumentText(std::string& text)
{
    const DocTextForm form = ClassifyDocumentText(text);
    ApplyDocumentForm(text, form);
    return form;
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

std::optional<std::size_t> StableUtf16Length(std::string_view text)
{
    if (IsPlainAscii(text))
        return text.size();
    std::size_t length = 0;
    for (std::size_t pos = 0; pos < text.size(); ++length) {
        const auto lead = static_cast<unsigned char>(text[pos]);
        auto at = [&](std::size_t i) { return pos + i < text.size() ? static_cast<unsigned char>(text[pos + i]) : 0; };
        auto continuation = [&](std::size_t i) { return (at(i) & 0xC0) == 0x80; };
        if (lead > 0 && lead < 0x80) {
            pos += 1;
        } else if (lead >= 0xC2 && lead <= 0xDF && continuation(1)) {
            pos += 2;
        } else if (lead >= 0xE0 && lead <= 0xEF && continuation(1) && continuation(2) &&
                   (lead != 0xE0 || at(1) >= 0xA0) && (lead != 0xED || at(1) < 0xA0)) {
            pos += 3;
        } else if (lead >= 0xF0 && lead <= 0xF4 && continuation(1) && continuation(2) && continuation(3) &&
                   (lead != 0xF0 || at(1) >= 0x90) && (lead != 0xF4 || at(1) < 0x90)) {
            pos += 4;
            ++length;   // a surrogate pair
        } else {
            return std::nullopt;
        }
    }
    return length;
}

std::string NormalizeUtf8(std::string_view text)
{
    if (StableUtf16Length(text))
        return std::string(text);
    return Utf16ToUtf8(Utf8ToUtf16(text.substr(0, text.find('\0'))));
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
