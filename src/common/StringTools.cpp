/*
 * Trims, quotes, splits and searches strings. Templates over the character type do the shared work
 * for narrow and wide texts, and the exported functions with A and W endings mostly just call
 * them. Searches return a position or npos, so a caller can walk a line by cutting it at each
 * returned position until npos comes back. Nothing is kept between calls.
 */
#include "common/StringTools.h"

#include <algorithm>
#include <charconv>
#include <type_traits>
#include <utility>

namespace {

constexpr std::size_t npos = std::string_view::npos;

// A character's code with bytes taken as unsigned, so that bytes above 127 stay above 127.
template <typename Ch>
constexpr unsigned Code(Ch c)
{
    // Where char is signed, byte 0xE9 would be -23 and pass for a control character in a test such
    // as < 0x20; here it gives 233.
    return static_cast<std::make_unsigned_t<Ch>>(c);
}

template <typename Ch>
constexpr bool IsLineEnd(Ch c)
{
    return c == '\r' || c == '\n';
}

template <typename Ch>
constexpr bool IsLineEndOrBlank(Ch c)
{
    return IsLineEnd(c) || c == ' ';
}

constexpr bool IsBlankOrTab(char c)
{
    return c == ' ' || c == '\t';
}

template <typename Ch, typename Pred>
void TrimTrailing(std::basic_string<Ch>& text, Pred drop)
{
    // The empty test comes first because back() is undefined on an empty string, which a text of
    // nothing but dropped characters becomes.
    while (!text.empty() && drop(text.back()))
        text.pop_back();
}

template <typename Pred>
void TrimLeading(std::string& text, Pred drop)
{
    text.erase(0, static_cast<std::size_t>(std::find_if_not(text.begin(), text.end(), drop) - text.begin()));
}

template <typename Ch>
std::size_t NextToken(std::basic_string_view<Ch> text, std::basic_string<Ch>& token)
{
    token.clear();
    if (text.empty() || Code(text.front()) < 0x20)
        return npos;
    std::size_t end;
    if (text.front() == '"') {
        std::size_t close = text.find(Ch('"'), 1);
        // Leaves out both quotes: in "ab" c the closing quote is at 3, so the token is the 2
        // characters from 1.
        token = text.substr(1, close == npos ? npos : close - 1);
        if (close == npos)
            return npos;
        end = close + 1;
        // The token stays filled even when text follows the closing quote directly; only the rest
        // is reported as absent.
        if (end < text.size() && text[end] != ' ')
            return npos;
    } else {
        end = std::min(text.find(Ch(' ')), text.size());
        token = text.substr(0, end);
    }
    // Steps over exactly one blank, so two in a row give an empty token: "a  b" yields a with rest
    // 2, and the text from there yields an empty token with rest 1. A single blank at the very end
    // leaves no rest.
    std::size_t rest = end + 1;
    return rest < text.size() ? rest : npos;
}

template <typename Ch>
bool IsQuoted(const std::basic_string<Ch>& text)
{
    // The length test keeps a lone quote from counting as both the opening and the closing one.
    return text.size() >= 2 && text.front() == '"' && text.back() == '"';
}

template <typename Ch>
std::size_t Unquote(std::basic_string<Ch>& text)
{
    if (IsQuoted(text)) {
        text.pop_back();
        text.erase(0, 1);
    }
    return text.size();
}

} // namespace

std::size_t StrCopyEnd(std::string& out, std::string_view text)
{
    out += text;
    return out.size();
}

std::size_t WcsCopyEnd(std::u16string& out, std::u16string_view text)
{
    out += text;
    return out.size();
}

std::size_t StrEndA(std::string_view text)
{
    return text.size();
}

std::size_t StrEndW(std::u16string_view text)
{
    return text.size();
}

void TrimTrailingNewlinesA(std::string& text)
{
    TrimTrailing(text, IsLineEnd<char>);
}

void TrimTrailingNewlinesW(std::u16string& text)
{
    TrimTrailing(text, IsLineEnd<char16_t>);
}

void TrimTrailingBlanksA(std::string& text)
{
    TrimTrailing(text, IsLineEndOrBlank<char>);
}

void TrimLeadingNewlinesA(std::string& text)
{
    TrimLeading(text, IsLineEnd<char>);
}

void TrimLeadingBlanksA(std::string& text)
{
    TrimLeading(text, IsLineEndOrBlank<char>);
}

void RemoveBlanks(std::string& text)
{
    text.erase(std::remove_if(text.begin(), text.end(), IsBlankOrTab), text.end());
}

std::size_t UpperCaseAsciiW(std::u16string& text)
{
    for (char16_t& c : text) {
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
    }
    return text.size();
}

char16_t LastCharW(std::u16string_view text)
{
    return text.empty() ? u'\0' : text.back();
}

std::size_t StrFind(std::string_view text, std::string_view what)
{
    return text.find(what);
}

std::size_t FindKeyValue(std::string_view text, std::string_view key)
{
    std::size_t pos = text.find(key);
    if (pos == npos)
        return npos;
    pos += key.size();
    // Skips blanks but not tabs: key "ID=" in "ID=  7" gives 5. When nothing follows the key, the
    // result is the text's length, not npos.
    while (pos < text.size() && text[pos] == ' ')
        ++pos;
    return pos;
}

std::size_t FindIndexedKeyValue(std::string_view text, std::string_view key, int& index)
{
    std::size_t pos = text.find(key);
    if (pos == npos)
        return npos;
    pos += key.size();
    int number = 0;
    const char* digits = text.data() + pos;
    auto [end, error] = std::from_chars(digits, text.data() + text.size(), number);
    // A key without a number is accepted: from_chars then leaves end at digits, so the colon is
    // still looked for right behind the key. A number too large for int is refused, and so is a
    // negative one, since from_chars accepts a minus. The sign is read only after a successful
    // parse, when at least one character is there.
    if (error == std::errc::invalid_argument)
        number = 0;
    else if (error != std::errc() || *digits == '-')
        return npos;
    pos = static_cast<std::size_t>(end - text.data());
    if (pos >= text.size() || text[pos] != ':')
        return npos;
    // Passes the colon and whatever is attached to it: for key "CH" in "CH12:V  5" pos goes from 4
    // to 6, then over the blanks to 8, with index 12.
    while (pos < text.size() && !IsBlankOrTab(text[pos]))
        ++pos;
    while (pos < text.size() && IsBlankOrTab(text[pos]))
        ++pos;
    // Written only on success, so a failed search leaves the caller's index as it was.
    index = number;
    return pos;
}

std::optional<std::string> TrimPunctuation(std::string_view text, std::size_t room)
{
    // Code 0 is not trimmed, and '0' (48) is the first printable character kept. "(COM3)" becomes
    // "COM3", which needs a room of at least 5.
    auto trimmed = [](char c) { return Code(c) >= 1 && Code(c) <= 47; };
    std::size_t start = static_cast<std::size_t>(std::find_if_not(text.begin(), text.end(), trimmed) - text.begin());
    std::size_t end = text.size();
    while (end > start && trimmed(text[end - 1]))
        --end;
    if (start == end || end - start >= room)
        return std::nullopt;
    return std::string(text.substr(start, end - start));
}

std::size_t NextTokenA(std::string_view text, std::string& token)
{
    return NextToken(text, token);
}

std::size_t NextTokenW(std::u16string_view text, std::u16string& token)
{
    return NextToken(text, token);
}

std::size_t UnquoteA(std::string& text)
{
    return Unquote(text);
}

std::size_t UnquoteW(std::u16string& text)
{
    return Unquote(text);
}

void QuoteIfNeededA(std::string& text)
{
    bool opensQuoted = !text.empty() && text.front() == '"';
    if (text.find(' ') != npos) {
        if (!opensQuoted)
            text = '"' + text + '"';
        else if (!IsQuoted(text))
            text += '"';
    } else if (opensQuoted) {
        // The missing closing quote is added first because Unquote only removes a pair: "abc
        // becomes "abc" and then abc, and a lone quote becomes an empty text.
        if (!IsQuoted(text))
            text += '"';
        Unquote(text);
    }
}

void InsertTextA(std::string& text, std::size_t pos, std::string_view insert)
{
    // Clamped because string::insert throws when the position is past the end.
    text.insert(std::min(pos, text.size()), insert);
}

void ReplaceAllUtf8(std::string& text, std::string_view from, std::string_view to)
{
    // An empty pattern matches at every position without moving pos on, so the loop would never
    // end.
    if (from.empty())
        return;
    // Bytes 0x80 to 0xBF continue a UTF-8 character. Without this test, a pattern starting with
    // 0xA4 could match the second half of 0xC3 0xA4 and split that character.
    auto atCharacterStart = [&](std::size_t pos) { return (Code(text[pos]) & 0xC0) != 0x80; };
    std::string out;
    std::size_t pos = 0;
    for (std::size_t hit = text.find(from); hit != npos;) {
        if (!atCharacterStart(hit)) {
            hit = text.find(from, hit + 1);
            continue;
        }
        // pos marks the end of what is already copied. A refused hit moves only hit, so the bytes
        // passed over are copied here with the next accepted one or by the final append.
        out.append(text, pos, hit - pos);
        out += to;
        pos = hit + from.size();
        hit = text.find(from, pos);
    }
    out.append(text, pos);
    text = std::move(out);
}

std::optional<long> WholeDecimalNumber(std::string_view text)
{
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end test refuses trailing characters, as in "12a"; a leading blank or plus and a value
    // beyond long fail in from_chars itself.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}
