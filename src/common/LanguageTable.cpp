/*
 * Turns a file of tagged, quoted texts into lookups in two stages. Load keeps its non-empty lines
 * in m_lines, then walks them with FindTag and ReadItem to fill three fixed sections and the
 * program title; other sections stay as lines for callers to walk with the same two functions. The
 * walk runs on a line cursor that FindTag leaves behind the tag and ReadItem moves on item by
 * item, never past the next line starting with 'T'. The lookups only read what Load stored.
 */
#include "common/LanguageTable.h"

#include "common/LineTools.h"
#include "common/QtText.h"

#include "platform/ProgramFiles.h"
#include "platform/Profile.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <climits>

namespace {

// Holds the address only: whoever sets a table must keep it alive while it is current.
std::atomic<const CLanguageTable*> g_table{nullptr};

constexpr int kMaxEntryLines = 5;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool IsContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Cuts a UTF-8 text to at most `limit` bytes without splitting a character. A character has at
// most three continuation bytes, so the cut steps back at most three; a longer run of them is no
// character and is cut at the limit.
void CutUtf8(std::string& text, size_t limit)
{
    if (text.size() <= limit)
        return;
    constexpr size_t kMaxContinuationBytes = 3;
    // text[end] is the first byte cut off. With a limit of 63 and a two-byte character at bytes 62
    // and 63, text[63] is a continuation byte, so the cut moves back to 62 and the whole character
    // goes.
    size_t end = limit;
    while (end > 0 && limit - end < kMaxContinuationBytes && IsContinuationByte(text[end]))
        --end;
    text.resize(IsContinuationByte(text[end]) ? limit : end);
}

// Blanks, then a non-empty text in double quotes; `pos` ends behind the closing quote.
bool ParseQuoted(std::string_view line, size_t& pos, std::string& text)
{
    while (pos < line.size() && IsBlank(line[pos]))
        ++pos;
    if (pos >= line.size() || line[pos] != '"')
        return false;
    // The next quote closes the text, as there is no escape for one inside; an empty pair is
    // refused, so a parsed text has at least one byte.
    const size_t close = line.find('"', pos + 1);
    if (close == std::string_view::npos || close == pos + 1)
        return false;
    text.assign(line.substr(pos + 1, close - pos - 1));
    CutUtf8(text, CLanguageTable::kMaxLineLength);
    pos = close + 1;
    return true;
}

// "(key)" then a quoted text, from `pos`; `pos` ends behind the text.
bool ParseKeyAndText(std::string_view line, size_t& pos, std::string& key, std::string& text)
{
    if (pos >= line.size() || line[pos] != '(')
        return false;
    const size_t close = line.find(')', pos + 1);
    if (close == std::string_view::npos)
        return false;
    key.assign(line.substr(pos + 1, close - pos - 1));
    pos = close + 1;
    return ParseQuoted(line, pos, text);
}

// The '(' must follow the kind at once, so "VIEW" does not match a line starting "TAG_VIEWS(". On
// failure `key` and `text` may already be overwritten.
bool ParseSectionLine(std::string_view line, std::string_view kind, std::string& key, std::string& text)
{
    const std::string head = "TAG_" + std::string(kind);
    if (line.substr(0, head.size()) != head)
        return false;
    size_t pos = head.size();
    return ParseKeyAndText(line, pos, key, text) && !key.empty();
}

// An identifier splits at its first decimal digit into a key and an index.
void SplitIdentifier(const std::string& id, std::string& key, int& index)
{
    // "FB3" gives "FB" and 3, "12" gives an empty key and 12; characters behind the digits are
    // ignored. Without a digit the index keeps the caller's value.
    const size_t digit = id.find_first_of("0123456789");
    key = id.substr(0, digit);
    if (digit == std::string::npos)
        return;
    // A number past the integer range stays at its largest value, which no entry or button has.
    int n = 0;
    // Testing before multiplying avoids signed overflow; once n is INT_MAX, further digits leave
    // it there.
    for (size_t i = digit; i < id.size() && id[i] >= '0' && id[i] <= '9'; ++i)
        n = n > (INT_MAX - (id[i] - '0')) / 10 ? INT_MAX : n * 10 + (id[i] - '0');
    index = n;
}

} // namespace

const CLanguageTable* CLanguageTable::Current()
{
    return g_table.load();
}

void CLanguageTable::SetCurrent(const CLanguageTable* table)
{
    g_table.store(table);
}

CLanguageTable::CLanguageTable(const QString& path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return;
    const qint64 size = file.size();
    // The minimum also guarantees that Load has a last byte to drop.
    if (size < static_cast<qint64>(kMinFileSize))
        return;
    const QByteArray content = file.readAll();
    if (content.size() != size)
        return;
    Load(content);
}

// A missing profile, setting, folder or file ends in an unloaded table, so the caller gets a
// usable object either way.
CLanguageTable CLanguageTable::FromSettings()
{
    const platform::CProfile* profile = platform::CProfile::Current();
    const QString name = profile ? profile->GetString("Settings", "Language") : QString();
    if (name.isEmpty())
        return CLanguageTable();
    const auto folder = platform::CProgramFiles::FindData("Language");
    const auto path = folder ? platform::CProgramFiles::FindInFolder(*folder, name) : std::nullopt;
    return path ? CLanguageTable(*path) : CLanguageTable();
}

void CLanguageTable::Load(const QByteArray& content)
{
    // The file ends with a line break: its last byte is not part of the text. Editors may put a
    // UTF-8 byte-order mark in front of the first line.
    std::string_view text(content.constData(), static_cast<size_t>(content.size() - 1));
    if (text.starts_with(kByteOrderMark))
        text.remove_prefix(kByteOrderMark.size());
    for (std::string_view line : SplitLines(text)) {
        // A leading line break yields one empty line. It must not be stored, because ReadItem
        // calls front() on the stored lines without a check.
        if (line.empty())
            continue;
        if (m_lines.size() == kMaxLines)
            break;
        m_lines.emplace_back(line);
    }
    // Set before the sections are read, because FindTag finds nothing in an unloaded table.
    m_loaded = true;
    LoadFixedSection("Com", m_com, 3, kMaxButtonText, "B");
    LoadFixedSection("MessageBox", m_messageBox, 3, kMaxButtonText, "B");
    LoadFixedSection("Folders", m_folders, 7, kMaxFolderText, "FB");
    int line = 0;
    std::string key, title;
    if (FindTag(line, "PROGRAM", key, title))
        m_programTitle = title;
}

// Searches the whole file, so when a section name occurs twice, later captions and items replace
// earlier ones. Items keyed `fixedKey` go to `fixed`, purely numbered ones to `entries`, others
// are ignored: with "B" as the key, "(B1)" sets button text 1 and "(12)" sets entry 12.
void CLanguageTable::LoadFixedSection(std::string_view name, FixedSection& section, size_t fixedCount,
                                      size_t fixedLimit, std::string_view fixedKey)
{
    int line = 0;
    std::string key, text;
    while (FindTag(line, "WINDOW", key, text)) {
        if (key != name)
            continue;
        CutUtf8(text, kMaxCaption);
        section.caption = text;
        std::vector<std::string> lines;
        for (;;) {
            std::string itemKey;
            // Starts at -1 for each item, since ReadItem leaves the index alone when the
            // identifier has no digit; a stale one could overwrite another slot.
            int index = -1;
            // A malformed item also gives 0, which drops the rest of the section; the outer
            // FindTag then goes on from that line.
            if (ReadItem(line, itemKey, index, lines, kMaxEntryLines) == 0)
                break;
            if (itemKey == fixedKey && index >= 0 && static_cast<size_t>(index) < fixedCount) {
                std::string fixed = lines.front();
                CutUtf8(fixed, fixedLimit);
                section.fixed[static_cast<size_t>(index)] = fixed;
            } else if (itemKey.empty() && index >= 0 && index < kEntries) {
                // The lines go into the pool one after another, each with its terminator; an
                // entry that does not fit is dropped.
                const size_t start = section.pool.size();
                bool fits = true;
                for (const std::string& l : lines) {
                    if (section.pool.size() + l.size() + 1 > kPoolSize) {
                        fits = false;
                        break;
                    }
                    section.pool.append(l);
                    section.pool.push_back('\0');
                }
                if (fits)
                    section.entries[static_cast<size_t>(index)] = FixedSection::Entry{start, lines.size()};
                else
                    section.entries[static_cast<size_t>(index)].reset();
            }
        }
    }
}

// On success `line` is the one behind the tag, where ReadItem can start; on failure it is the line
// count, so a repeated search ends at once.
bool CLanguageTable::FindTag(int& line, std::string_view kind, std::string& key, std::string& text) const
{
    if (!m_loaded)
        return false;
    for (int i = std::max(line, 0); i < static_cast<int>(m_lines.size()); ++i) {
        if (ParseSectionLine(m_lines[static_cast<size_t>(i)], kind, key, text)) {
            line = i + 1;
            return true;
        }
    }
    line = static_cast<int>(m_lines.size());
    return false;
}

int CLanguageTable::ReadItem(int& line, std::string& key, int& index, std::vector<std::string>& lines, int count) const
{
    lines.clear();
    const int n = static_cast<int>(m_lines.size());
    while (line < n) {
        const std::string_view l = m_lines[static_cast<size_t>(line)];
        // `line` stays on the tag so that the next FindTag can still see it.
        if (l.front() == 'T')
            return 0;  // the next section
        if (l.front() == '(')
            break;
        ++line;  // any other line of a section is skipped
    }
    if (line >= n)
        return 0;
    const std::string_view itemLine = m_lines[static_cast<size_t>(line)];
    size_t pos = 0;
    std::string id, text;
    if (!ParseKeyAndText(itemLine, pos, id, text))
        return 0;
    ++line;
    SplitIdentifier(id, key, index);
    lines.push_back(text);
    // A comma right behind the closing quote continues the item on the next line.
    bool more = pos < itemLine.size() && itemLine[pos] == ',';
    while (more && line < n) {
        const std::string_view next = m_lines[static_cast<size_t>(line)];
        size_t p = 0;
        if (!ParseQuoted(next, p, text))
            break;
        ++line;
        // Surplus lines are read but dropped, so `line` still ends behind the whole item.
        if (static_cast<int>(lines.size()) < count)
            lines.push_back(text);
        more = p < next.size() && next[p] == ',';
    }
    if (static_cast<int>(lines.size()) > count)
        lines.resize(static_cast<size_t>(std::max(count, 0)));
    return static_cast<int>(lines.size());
}

int CLanguageTable::FindViewSection(std::string_view name) const
{
    int line = 0;
    std::string key, text;
    while (FindTag(line, "VIEW", key, text)) {
        // At least 1, since the tag itself takes a line; 0 is thus free to mean none.
        if (key == name)
            return line;
    }
    return 0;
}

const CLanguageTable::FixedSection* CLanguageTable::Fixed(std::string_view name) const
{
    if (!m_loaded)
        return nullptr;
    if (name == "Com")
        return &m_com;
    if (name == "MessageBox")
        return &m_messageBox;
    if (name == "Folders")
        return &m_folders;
    return nullptr;
}

std::optional<std::string> CLanguageTable::EntryLine(const FixedSection& section, int code, int line)
{
    if (code < 0 || code >= kEntries || line < 0)
        return std::nullopt;
    const auto& entry = section.entries[static_cast<size_t>(code)];
    if (!entry || static_cast<size_t>(line) >= entry->lines)
        return std::nullopt;
    size_t pos = entry->start;
    for (int i = 0; i < line; ++i)
        pos = section.pool.find('\0', pos) + 1;
    return section.pool.substr(pos, section.pool.find('\0', pos) - pos);
}

std::optional<std::string> CLanguageTable::GetOperationText(int code, int line) const
{
    if (!m_loaded || line < 0 || line > 1)
        return std::nullopt;
    return EntryLine(m_com, code, line);
}

std::optional<std::string> CLanguageTable::GetMessageText(int code, int line) const
{
    if (!m_loaded || line < 0 || line > 3)
        return std::nullopt;
    return EntryLine(m_messageBox, code, line);
}

std::optional<std::string> CLanguageTable::GetComCaption() const
{
    if (!m_loaded)
        return std::nullopt;
    // A loaded table without this caption gives an empty text; nothing means that no table is
    // loaded.
    return m_com.caption.value_or(std::string());
}

std::optional<std::string> CLanguageTable::GetFixedText(std::string_view section, int index) const
{
    const FixedSection* s = Fixed(section);
    const int count = section == "Folders" ? 7 : 3;
    if (s == nullptr || index < 0 || index >= count)
        return std::nullopt;
    return s->fixed[static_cast<size_t>(index)];
}

std::optional<std::string> CLanguageTable::GetProgramTitle() const
{
    return m_loaded ? m_programTitle : std::nullopt;
}
