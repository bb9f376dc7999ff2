/*
 * Judges a reply by its shape alone, with no state kept between calls. The three reply checks each
 * work on a copy freed of information lines, split it at CR LF and stop at the first line that
 * cannot be genuine; the views they pass around point into that copy. IsDescription takes the kind
 * and choices of the values from the reply's own keyword lines, while IsValueReply is given them
 * by its caller. Type keywords, line keys and choices are judged by nearness: a known word passes,
 * one a single character away counts as damaged, and a quite different one passes as the relay's
 * own.
 */
#include "comm/ReplyCheck.h"

#include "comm/ItemCommands.h"
#include "comm/ReplyReader.h"
#include "common/HexEscape.h"
#include "common/StringTools.h"
#include "common/Utf8.h"

#include <algorithm>
#include <array>

namespace {

// Upper case only, since IsTypeKeyword raises a word to upper case before it compares.
constexpr std::array<std::string_view, 6> kTypeKeywords = {"STRING", "MERKKIJONO", "RANGE", "ENUM", "SET", "GROUP"};
constexpr std::array<std::string_view, 9> kAccessWords = {"R", "W", "C", "OpW", "CoW", "CaW", "OpC", "CoC", "AutoBoot"};
// With one of these access words an item is a command, and KindOf then asks no number of it even
// when its format is a RANGE.
constexpr std::array<std::string_view, 3> kCommandWords = {"C", "OpC", "CoC"};
constexpr std::string_view kValueKey = "VALUE:";
constexpr std::array<std::string_view, 7> kDescriptionKeys = {"DESCRIPTION:", "UNIT:",   "LABEL:", "LENGTH:",
                                                               "ACCESS:",      "RANGE:", "VALUE:"};
constexpr std::string_view kUseIndexZero = "USE INDEX 0 ONLY";
// The leading CR LF lets these match at a line start only, not inside a value.
constexpr std::array<std::string_view, 2> kPointerLines = {"\r\nVALUE PNTR:", "\r\nDBITEM PNTR:"};

std::string_view Trimmed(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::vector<std::string_view> CrLfLines(std::string_view text)
{
    return CReplyCheck::CrLfLines(text);
}

} // namespace

// The views point into `text`, which must outlive them. A CR LF at the very end gives no empty
// last line, one in the middle does: "a\r\n\r\nb\r\n" gives "a", "" and "b".
std::vector<std::string_view> CReplyCheck::CrLfLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find("\r\n", at), text.size());
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

namespace {

// Splits at blanks only, a run of them giving no empty word. A tab stays inside its word, so that
// an access text holding one is refused.
std::vector<std::string_view> Words(std::string_view text)
{
    std::vector<std::string_view> words;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t start = text.find_first_not_of(' ', at);
        if (start == std::string_view::npos)
            break;
        const std::size_t end = std::min(text.find(' ', start), text.size());
        words.push_back(text.substr(start, end - start));
        at = end;
    }
    return words;
}

// `a` turns into `b` by one changed, lost or added character (a damaged byte above 127 arrives
// as a character of its own).
bool OneCharApart(std::u16string_view a, std::u16string_view b)
{
    // With the shorter text in `a`, a lost and an added character become the same case.
    if (a.size() > b.size())
        std::swap(a, b);
    if (b.size() - a.size() > 1)
        return false;
    std::size_t i = 0;
    while (i < a.size() && a[i] == b[i])
        ++i;
    // One text is the start of the other here, or both are equal; equal texts are not one apart.
    if (i == a.size())
        return a.size() != b.size();
    if (a.size() == b.size())
        return a.substr(i + 1) == b.substr(i + 1);
    // "ENM" and "ENUM" part at index 2; the "M" left of the first equals what follows the "U" of
    // the second, so they are one apart.
    return a.substr(i) == b.substr(i + 1);
}

template <std::size_t N>
bool IsOneOf(std::string_view word, const std::array<std::string_view, N>& words)
{
    return std::find(words.begin(), words.end(), word) != words.end();
}

// A word that is one of `known`, or none of them damaged.
template <class List>
bool KnownOrUnlike(std::string_view word, const List& known)
{
    if (std::find(known.begin(), known.end(), word) != known.end())
        return true;
    // Compared in UTF-16, so that a changed letter of two UTF-8 bytes still counts as one
    // character.
    const std::u16string text = Utf8ToUtf16(word);
    return std::none_of(known.begin(), known.end(), [&text](const auto& k) { return OneCharApart(text, Utf8ToUtf16(k)); });
}

// A decimal number as relays write them: a sign, digits with one point, and an exponent.
bool IsNumberText(std::string_view text)
{
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        ++i;
    std::size_t digits = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        if (text[i] >= '0' && text[i] <= '9')
            ++digits;
        else if (text[i] == '.' && !point)
            point = true;
        else
            break;
    }
    // Digits count on both sides of the point: "5." and ".5" pass, "." and "-" do not.
    if (digits == 0)
        return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '-' || text[i] == '+'))
            ++i;
        const std::size_t start = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i;
        // An exponent letter needs a digit after it: "1E-3" passes, "1e" and "1e+" were cut short.
        if (i == start)
            return false;
    }
    // Anything left over refuses the text, such as the comma in "1,5".
    return i == text.size();
}

std::string WithoutInfoLines(std::string_view reply)
{
    std::string text(reply);
    CReplyReader::StripInfoLines(text);
    return text;
}

// A line that begins with a damaged keyword ("ACXESS:", "VALUE;"): its field would be lost
// without a trace. Lines of other words are the relay's own, and "RANGE1:" is a keyword too.
bool BeginsWithDamagedKey(std::string_view line)
{
    std::string_view word = line.substr(0, line.find(' '));
    // Cut behind the colon, so that a value following without a blank, as in "UNIT:kV", is not
    // compared as part of the key.
    if (const std::size_t colon = word.find(':'); colon != std::string_view::npos)
        word = word.substr(0, colon + 1);
    // 5 skips "RANGE" and 6 takes off the colon as well: "RANGE12:" leaves "12", "RANGE:" leaves
    // nothing, and both are good keys.
    if (word.starts_with("RANGE") && word.ends_with(":") &&
        word.substr(5, word.size() - 6).find_first_not_of("0123456789") == std::string_view::npos)
        return false;
    return !KnownOrUnlike(word, kDescriptionKeys);
}

// What IsDescription needs from the head of a reply. Once `plausible` is false the reading has
// ended early, and the texts hold only what came until then.
struct KeywordLines {
    std::string access;
    std::string range;
    // Also the number the next RANGE line has to carry.
    int rangeLines = 0;
    bool plausible = true;
};

// The keyword lines before VALUE, as the describe reads them.
KeywordLines ReadKeywordLines(std::string_view head)
{
    KeywordLines lines;
    for (const std::string_view line : CrLfLines(head)) {
        if (CReplyCheck::HasControlByte(line) || BeginsWithDamagedKey(line)) {
            lines.plausible = false;
            return lines;
        }
        int number = 0;
        if (const std::size_t v = FindIndexedKeyValue(line, "RANGE", number); v != std::string_view::npos) {
            // The value follows the colon after blanks; anything else there is a damaged byte.
            const std::size_t colon = line.find(':', line.find("RANGE"));
            const std::string_view between = line.substr(colon + 1, v - colon - 1);
            // RANGE lines must be numbered 0, 1, 2 and so on; 0 followed by 2 tells of a lost
            // line, whose choices would be missing from the joined text.
            if (number != lines.rangeLines++ || between.find_first_not_of(" \t") != std::string_view::npos)
                lines.plausible = false;
            // Joined as the describe joins them: the choices of a long list go on.
            const std::string_view value = line.substr(v);
            // "ENUM A" and "B" join to "ENUM A B"; without the blank two choices would run into
            // one.
            if (!lines.range.empty() && !value.empty() && lines.range.back() != ' ' && lines.range.back() != '\t')
                lines.range += ' ';
            lines.range.append(value);
        } else if (const std::size_t v = FindKeyValue(line, "LENGTH:"); v != std::string_view::npos) {
            const std::string_view value = line.substr(v);
            // Only the first word has to be a number; text after a blank or tab is let through.
            if (!WholeDecimalNumber(value.substr(0, value.find_first_of(" \t"))).has_value())
                lines.plausible = false;
        } else if (const std::size_t v = FindKeyValue(line, "ACCESS:"); v != std::string_view::npos) {
            lines.access.assign(line.substr(v));
            if (!CReplyCheck::IsAccessText(lines.access))
                lines.plausible = false;
        }
        if (!lines.plausible)
            return lines;
    }
    // Judged on the joined text after the loop, because the type keyword stands at its beginning
    // only. A description without any range text passes.
    if (!lines.range.empty() && !CReplyCheck::IsTypeKeyword(lines.range))
        lines.plausible = false;
    return lines;
}

} // namespace

// Since CrLfLines leaves a lone CR or LF inside its line, this is also where a damaged line end
// makes a reply fail.
bool CReplyCheck::HasControlByte(std::string_view text)
{
    return std::any_of(text.begin(), text.end(), [](char ch) {
        // Where char is signed, a byte above 127 would be negative and count as a control byte;
        // the cast keeps such letters allowed.
        const auto c = static_cast<unsigned char>(ch);
        return (c < 0x20 && c != '\t') || c == 0x7F;
    });
}

// Upper and lower case matter here, and a text without words passes.
bool CReplyCheck::IsAccessText(std::string_view access)
{
    const std::vector<std::string_view> words = Words(access);
    return std::all_of(words.begin(), words.end(), [](std::string_view w) { return IsOneOf(w, kAccessWords); });
}

bool CReplyCheck::IsTypeKeyword(std::string_view formatText)
{
    std::string word(formatText.substr(0, formatText.find(' ')));
    // A word begins with a letter.
    if (word.empty() || !((word[0] >= 'A' && word[0] <= 'Z') || (word[0] >= 'a' && word[0] <= 'z')))
        return false;
    for (char& c : word) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    // A known keyword cut short, or run into the word after it by a lost blank.
    const bool cutOrRunOn = std::any_of(kTypeKeywords.begin(), kTypeKeywords.end(), [&word](std::string_view known) {
        return word != known && (known.starts_with(word) || word.starts_with(known));
    });
    // "FLOAT" passes as a keyword of the relay's own. "STRI" is the start of STRING, "ENUMOFF"
    // runs on from ENUM and "RANGF" is one character from RANGE, so these are refused.
    return !cutOrRunOn && KnownOrUnlike(word, kTypeKeywords);
}

// The keyword must be in upper case with a blank after it, or the kind is Text. Text is the
// lenient answer: such values are checked for control bytes only, so an item that fits neither
// rule is not refused by mistake.
CReplyCheck::ValueKind CReplyCheck::KindOf(std::string_view formatText, std::string_view access)
{
    const std::vector<std::string_view> words = Words(access);
    const bool command =
        std::any_of(words.begin(), words.end(), [](std::string_view w) { return IsOneOf(w, kCommandWords); });
    if (formatText.starts_with("RANGE ") && !command)
        return ValueKind::Number;
    if (formatText.starts_with("ENUM ") && !CItemCommands::EnumChoices(formatText).empty())
        return ValueKind::Choice;
    return ValueKind::Text;
}

bool CReplyCheck::IsValue(std::string_view element, ValueKind kind, const std::vector<std::string>& choices)
{
    // Decoded as every read decodes a value (CReplyValue).
    std::string value(Trimmed(element));
    UnquoteA(value);
    UnescapeHexA(value);
    // Tested after the decoding, so that quotes with nothing between them pass like a missing
    // value.
    if (value.empty())
        return true;
    switch (kind) {
    case ValueKind::Number:
        // Trimmed once more, because blanks inside the quotes come to light only when these are
        // gone.
        return IsNumberText(Trimmed(value));
    case ValueKind::Choice:
        // A list may hold values that are none of its choices, but not a damaged choice.
        return KnownOrUnlike(value, choices);
    case ValueKind::Text:
        break;
    }
    return true;
}

bool CReplyCheck::IsDescription(std::string_view reply)
{
    const std::string text = WithoutInfoLines(reply);
    // Found either at the very start or behind a CR LF; in the second case the position is that of
    // the CR, so the head ends before the line break.
    const std::size_t valueLine = text.starts_with(kValueKey) ? 0 : text.find("\r\n" + std::string(kValueKey));
    const std::size_t headEnd = valueLine == std::string::npos ? text.size() : valueLine;
    const KeywordLines lines = ReadKeywordLines(std::string_view(text).substr(0, headEnd));
    if (!lines.plausible)
        return false;
    // A describe without a VALUE line is complete as it stands; its keyword lines have passed
    // already.
    if (valueLine == std::string::npos)
        return true;
    // Searching again from `valueLine` steps over the CR LF that may stand before the key.
    std::string_view value = std::string_view(text).substr(text.find(kValueKey, valueLine) + kValueKey.size());
    // The value ends at the first pointer line, which would otherwise be judged as an element and
    // fail a number item.
    for (const std::string_view pointer : kPointerLines)
        value = value.substr(0, value.find(pointer));
    const ValueKind kind = KindOf(lines.range, lines.access);
    const std::vector<std::string> choices = CItemCommands::EnumChoices(lines.range);
    for (const std::string_view element : CrLfLines(value)) {
        // Control bytes are looked for in the raw element, before IsValue decodes it: one sent as
        // "$XX" is allowed, a bare one is not.
        if (HasControlByte(element) || !IsValue(element, kind, choices))
            return false;
    }
    return true;
}

bool CReplyCheck::IsValueReply(std::string_view reply, ValueKind kind, const std::vector<std::string>& choices)
{
    const std::string text = WithoutInfoLines(reply);
    // This answer passes for every kind; as an element it would fail as a number.
    if (text == kUseIndexZero)
        return true;
    for (const std::string_view element : CrLfLines(text)) {
        if (HasControlByte(element) || !IsValue(element, kind, choices))
            return false;
    }
    return true;
}

// Lines that begin with no digit are checked for control bytes only.
bool CReplyCheck::IsMenu(std::string_view reply)
{
    const std::string text = WithoutInfoLines(reply);
    for (const std::string_view line : CrLfLines(text)) {
        if (HasControlByte(line))
            return false;
        // A numbered line: the group's type, then a blank and the next word. A type alone is the
        // relay's (its group has no name, which the menu read tells).
        if (line.empty() || line[0] < '0' || line[0] > '9')
            continue;
        // "3 Name" and a bare "3" pass; "3x", "3 " and "3" with two blanks before the word are
        // refused.
        const std::size_t end = line.find_first_not_of("0123456789");
        if (end != std::string_view::npos && (line[end] != ' ' || end + 1 == line.size() || line[end + 1] == ' '))
            return false;
    }
    return true;
}
