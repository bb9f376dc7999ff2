/*
 * Overwrites password bytes in a text with asterisks, in place. Two searches do this: one
 * recognises set commands by their item name, the other looks for the secret last sent, which
 * catches the device's echo. NoteSent feeds the second search from the outgoing bytes. A pending
 * password answer makes ApplyToOutgoing mask the whole line, and lasts until NoteSent takes that
 * line as the secret.
 */
#include "comm/PasswordMask.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr std::string_view kBuiltInItem = "pwd";
constexpr char kMaskChar = '*';

bool IsLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

bool IsNameChar(char c)
{
    // The cast keeps bytes above 127 from reaching isalnum as negative values, for which its
    // behaviour is undefined.
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

std::string_view WithoutLineEnd(std::string_view bytes)
{
    while (!bytes.empty() && IsLineEnd(bytes.back()))
        bytes.remove_suffix(1);
    return bytes;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    // The sizes are compared first because std::equal reads as many characters from `b` as `a`
    // has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

void Mask(char* from, char* to)
{
    for (char* p = from; p < to; ++p) {
        // Line ends stay, so a masked text keeps its division into lines.
        if (!IsLineEnd(*p))
            *p = kMaskChar;
    }
}

} // namespace

CPasswordMask::CPasswordMask() : m_items{std::string(kBuiltInItem)} {}

void CPasswordMask::SetPasswordItems(std::vector<std::string> names)
{
    // The list is rebuilt with the built-in item first, so no call can remove it. Names already
    // covered are dropped, whatever their case: "PWD" adds nothing.
    m_items.assign(1, std::string(kBuiltInItem));
    for (std::string& name : names) {
        if (!name.empty() && !IsPasswordItem(name))
            m_items.push_back(std::move(name));
    }
}

void CPasswordMask::AddPasswordItem(std::string_view name)
{
    if (!name.empty() && !IsPasswordItem(name))
        m_items.emplace_back(name);
}

bool CPasswordMask::IsPasswordItem(std::string_view name) const
{
    // An element of the item ("pwd[1]") is the item.
    const size_t bracket = name.find('[');
    if (bracket != std::string_view::npos)
        name = name.substr(0, bracket);
    return std::any_of(m_items.begin(), m_items.end(),
                       [name](const std::string& item) { return EqualsIgnoringCase(item, name); });
}

bool CPasswordMask::FindPasswordValue(std::string_view text, size_t pos, size_t& valueStart, size_t& valueEnd) const
{
    // "s <item>=<value>", the "s" beginning a word (a line, a blank, a frame's ':' before it).
    if ((text[pos] != 's' && text[pos] != 'S') || (pos > 0 && IsNameChar(text[pos - 1])))
        return false;
    size_t p = pos + 1;
    if (p >= text.size() || text[p] != ' ')
        return false;
    while (p < text.size() && text[p] == ' ')
        ++p;
    const size_t nameStart = p;
    while (p < text.size() && text[p] != '=' && text[p] != ' ' && !IsLineEnd(text[p]))
        ++p;
    const size_t nameEnd = p;
    while (p < text.size() && text[p] == ' ')
        ++p;
    if (p >= text.size() || text[p] != '=' || nameEnd == nameStart ||
        !IsPasswordItem(text.substr(nameStart, nameEnd - nameStart)))
        return false;
    // In "s pwd =abc" the name spans 2 to 5, the blank before '=' is skipped and the value spans 7
    // to 10. Blanks behind '=' belong to the value. An empty value gives equal bounds and still
    // counts as found.
    valueStart = p + 1;
    valueEnd = valueStart;
    while (valueEnd < text.size() && !IsLineEnd(text[valueEnd]))
        ++valueEnd;
    return true;
}

void CPasswordMask::NoteSent(std::string_view bytes)
{
    const std::string_view line = WithoutLineEnd(bytes);
    // A password answer has no set command to recognise it by, so the whole line becomes the
    // secret. The mark covers one line only.
    if (m_answerPending) {
        m_answerPending = false;
        m_secretLine.assign(line);
        m_secret.assign(line);
        return;
    }
    // A retry of the same line still carries the same password.
    if (!m_secret.empty() && line == m_secretLine)
        return;
    m_secret.clear();
    m_secretLine.clear();
    for (size_t pos = 0; pos < line.size(); ++pos) {
        size_t start = 0;
        size_t end = 0;
        if (FindPasswordValue(line, pos, start, end)) {
            m_secret.assign(line.substr(start, end - start));
            m_secretLine.assign(line);
            return;
        }
    }
}

void CPasswordMask::MaskSetCommands(char* text, size_t length) const
{
    const std::string_view view(text, length);
    for (size_t pos = 0; pos < length; ++pos) {
        size_t start = 0;
        size_t end = 0;
        if (FindPasswordValue(view, pos, start, end)) {
            Mask(text + start, text + end);
            // `end` is a line end or the length of the text, so the loop's own step past it misses
            // no command.
            pos = end;
        }
    }
}

void CPasswordMask::MaskSecret(char* text, size_t length) const
{
    // An empty secret would match again and again at the same place, and size() - 1 below would
    // wrap around.
    if (m_secret.empty())
        return;
    const std::string_view view(text, length);
    for (size_t at = view.find(m_secret); at != std::string_view::npos; at = view.find(m_secret, at + m_secret.size()))
        Mask(text + at, text + at + m_secret.size());
    // The echo may stop in the middle of the password.
    for (size_t cut = std::min(m_secret.size() - 1, length); cut > 0; --cut) {
        // The longest piece is tried first, since a shorter match could leave password bytes
        // readable. With the secret "abcd" and a text ending in "xab", "xab" fails against "abc",
        // then "ab" matches and two bytes are masked.
        if (view.substr(length - cut) == std::string_view(m_secret).substr(0, cut)) {
            Mask(text + length - cut, text + length);
            break;
        }
    }
}

void CPasswordMask::Apply(char* text, size_t length) const
{
    // The password first: masking a set command inside it would hide it from the search.
    MaskSecret(text, length);
    MaskSetCommands(text, length);
}

void CPasswordMask::ApplyToOutgoing(std::string& line) const
{
    // The mark is only read here; NoteSent clears it when the line is sent.
    if (m_answerPending)
        Mask(line.data(), line.data() + line.size());
    else
        Apply(line);
}
