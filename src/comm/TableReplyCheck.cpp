#include "comm/TableReplyCheck.h"

#include "comm/ItemCommands.h"

#include <algorithm>

namespace {

constexpr std::string_view kCountLine = "ITEMS";
constexpr std::size_t kLongestRefDigits = 64;
// Above this LENGTH an item has no elements the model keeps.
constexpr int kMostElements = 700;
constexpr int kLastBulkIndex = 500;
constexpr int kBulkIndexWindow = 10;

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool AllDigits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), IsDigit);
}

// Tab-separated fields; the last of `most` takes the rest of the text.
std::vector<std::string_view> Fields(std::string_view text, std::size_t most = std::string_view::npos)
{
    std::vector<std::string_view> fields;
    std::size_t at = 0;
    while (fields.size() + 1 < most) {
        const std::size_t tab = text.find('\t', at);
        if (tab == std::string_view::npos)
            break;
        fields.push_back(text.substr(at, tab - at));
        at = tab + 1;
    }
    fields.push_back(text.substr(at));
    return fields;
}

// "ITEMS", a tab and the count.
bool IsCountLine(std::string_view line)
{
    return line.starts_with(kCountLine) && line.size() > kCountLine.size() && line[kCountLine.size()] == '\t' &&
           AllDigits(line.substr(kCountLine.size() + 1));
}

// What holds for a line of either reply: an empty one is skipped, one with a control byte has a
// damaged line end, and the count line is "ITEMS", a tab and the count. None for other lines.
std::optional<bool> CommonLine(std::string_view line)
{
    if (line.empty())
        return true;
    if (CReplyCheck::HasControlByte(line))
        return false;
    if (line.starts_with(kCountLine))
        return IsCountLine(line);
    return std::nullopt;
}

// "RA<n>\t..." or "VA<n>\t...": the number, when the line is one.
std::optional<int> LineNumber(std::string_view line, std::string_view key, std::string_view& rest)
{
    if (!line.starts_with(key))
        return std::nullopt;
    const std::size_t tab = std::min(line.find('\t'), line.size());
    const std::string_view number = line.substr(key.size(), tab - key.size());
    if (!AllDigits(number) || number.size() > 4)
        return std::nullopt;
    rest = tab < line.size() ? line.substr(tab + 1) : std::string_view();
    return std::stoi(std::string(number));
}

// One entry of an item table as the model will hold it.
struct Entry {
    bool marker = false;
    int length = 0;
    std::string name, description, access, unit, range;
    std::vector<std::string_view> values;
    int raCounter = -1;
    int vaCounter = -1;
};

// The entries read so far, and whether everything fitted.
class TableCheck {
public:
    explicit TableCheck(const CTableReplyCheck::StorageRange& storageRange) : m_storageRange(storageRange) {}

    bool Line(std::string_view line);
    bool End() { return m_jumpedTo.has_value() || m_entries.empty() || Complete(m_entries.back()); }

private:
    bool ItemLine(std::string_view line, const std::vector<std::string_view>& fields);
    bool Complete(const Entry& entry) const;
    // A field that may be a back reference: the text it stands for, none when it names no item.
    std::optional<std::string> Field(std::string_view field, std::string Entry::*member) const;

    const CTableReplyCheck::StorageRange& m_storageRange;
    std::vector<Entry> m_entries;
    // The index of the last item line after the indices jumped.
    std::optional<int> m_jumpedTo;
};

std::optional<std::string> TableCheck::Field(std::string_view field, std::string Entry::*member) const
{
    if (field.size() < 2 || field.front() != '@' || !IsDigit(field[1]))
        return std::string(field);
    std::size_t pos = 1;
    std::size_t places = 0;
    for (; pos < field.size() && IsDigit(field[pos]); ++pos)
        places = std::min<std::size_t>(places * 10 + static_cast<std::size_t>(field[pos] - '0'), m_entries.size() + 1);
    std::string_view digits;
    if (pos < field.size()) {
        digits = field.substr(pos + 1);
        // Not of a reference's form: a text of its own.
        if (field[pos] != 'n' || !AllDigits(digits) || digits.size() > kLongestRefDigits)
            return std::string(field);
    }
    // The entry being defined is the last one; a reference names one before it, never a marker.
    const std::size_t position = m_entries.size() - 1;
    if (places == 0 || places > position || m_entries[position - places].marker)
        return std::nullopt;
    std::string text = m_entries[position - places].*member;
    // The relay gives a digit for each digit of the text it refers to.
    if (!digits.empty() && static_cast<std::size_t>(std::count_if(text.begin(), text.end(), IsDigit)) != digits.size())
        return std::nullopt;
    std::size_t next = 0;
    for (char& c : text) {
        if (IsDigit(c) && next < digits.size())
            c = digits[next++];
    }
    return text;
}

bool TableCheck::Complete(const Entry& entry) const
{
    if (entry.marker)
        return true;
    if (!entry.range.empty() && !CReplyCheck::IsTypeKeyword(entry.range))
        return false;
    if (!entry.values.empty() &&
        static_cast<int>(entry.values.size()) != CTableReplyCheck::ElementCount(entry.range, entry.length))
        return false;
    const CReplyCheck::ValueKind kind = CReplyCheck::KindOf(entry.range, entry.access);
    const std::vector<std::string> choices = CItemCommands::EnumChoices(entry.range);
    return std::all_of(entry.values.begin(), entry.values.end(),
                       [&](std::string_view value) { return CReplyCheck::IsValue(value, kind, choices); });
}

bool TableCheck::ItemLine(std::string_view line, const std::vector<std::string_view>& fields)
{
    if (!m_entries.empty() && !Complete(m_entries.back()))
        return false;
    m_entries.emplace_back();
    Entry& entry = m_entries.back();
    const std::optional<std::string> name = Field(fields[1], &Entry::name);
    if (!name || name->empty() || name->find(' ') != std::string::npos)
        return false;
    entry.name = *name;
    // A marker's line is its index and number; an item's has its description, LENGTH and access
    // words too, and its unit when it has one.
    if (fields.size() == 2) {
        entry.marker = AllDigits(entry.name);
        return true;
    }
    if (fields.size() < 5 || !AllDigits(fields[3]) || fields[3].size() > 9 || line.size() < 3 || line[2] == '.')
        return false;
    entry.length = std::stoi(std::string(fields[3]));
    const std::optional<std::string> description = Field(fields[2], &Entry::description);
    const std::optional<std::string> access = Field(fields[4], &Entry::access);
    const std::optional<std::string> unit = fields.size() > 5 ? Field(fields[5], &Entry::unit) : std::string();
    if (!description || !access || !unit || !CReplyCheck::IsAccessText(*access) ||
        unit->find('\t') != std::string::npos)
        return false;
    entry.description = *description;
    entry.access = *access;
    entry.unit = *unit;
    return true;
}

bool TableCheck::Line(std::string_view line)
{
    if (const std::optional<bool> verdict = CommonLine(line))
        return *verdict;
    const std::vector<std::string_view> fields = Fields(line, 6);
    const bool indexed = AllDigits(fields[0]) && fields.size() >= 2 && fields[0].size() <= 4;
    const int index = indexed ? std::stoi(std::string(fields[0])) : 0;
    // A relay's table whose indices jump leaves the model every line after the jump as a line of
    // the item before it: lost, but the relay's. A damaged index instead breaks the run of the
    // indices after it.
    if (m_jumpedTo) {
        if (!indexed)
            return true;
        if (index != *m_jumpedTo + 1)
            return false;
        m_jumpedTo = index;
        return true;
    }
    if (indexed && index == static_cast<int>(m_entries.size()) + 1)
        return ItemLine(line, fields);
    if (indexed && index > static_cast<int>(m_entries.size()) + 1 && !m_entries.empty() &&
        (fields.size() == 2 || fields.size() >= 5)) {
        m_jumpedTo = index;
        return true;
    }
    // Every other line belongs to the item last defined.
    if (m_entries.empty() || m_entries.back().marker)
        return false;
    Entry& entry = m_entries.back();
    std::string_view rest;
    if (line.starts_with("RA\t")) {
        entry.raCounter = 0;
        const std::string_view text = line.substr(3);
        if (text.starts_with('@')) {
            const std::optional<std::string> range = Field(text, &Entry::range);
            if (!range)
                return false;
            entry.range = *range;
        } else if (const std::optional<std::string_view> range = m_storageRange ? m_storageRange(text) : std::nullopt) {
            entry.range = *range;
        } else {
            entry.range = text;
        }
        return true;
    }
    if (const std::optional<int> number = LineNumber(line, "RA", rest)) {
        if (*number != entry.raCounter + 1)
            return false;
        entry.raCounter = *number;
        entry.range += ' ';
        entry.range += rest;
        return true;
    }
    if (line.starts_with("LA\t"))
        return true;
    if (line.starts_with("VA\t")) {
        entry.vaCounter = 0;
        for (const std::string_view value : Fields(line.substr(3)))
            entry.values.push_back(value);
        return true;
    }
    if (const std::optional<int> number = LineNumber(line, "VA", rest)) {
        if (*number != entry.vaCounter + 1)
            return false;
        entry.vaCounter = *number;
        for (const std::string_view value : Fields(rest))
            entry.values.push_back(value);
        return true;
    }
    // A further element on a line of its own, after the values began; a text has none.
    if (entry.vaCounter < 0 || line.find('\t') != std::string_view::npos ||
        CTableReplyCheck::ElementCount(entry.range, entry.length) == 1)
        return false;
    entry.values.push_back(line);
    return true;
}

// Where a bulk value reply has got to, as the model merges it.
struct BulkCheck {
    const std::vector<CTableReplyCheck::BulkItem>& items;
    int current = -1;      // the list position whose values the lines give
    int lastAccepted = 0;
    bool excluded = false; // the lines belong to an item the read leaves out
    bool beyond = false;   // to items after the model's last: the relay has more than the model
    std::vector<std::string_view> values;

    const CTableReplyCheck::BulkItem* At(int number) const
    {
        return number >= 1 && number <= static_cast<int>(items.size()) ? &items[static_cast<std::size_t>(number - 1)]
                                                                       : nullptr;
    }
    bool Finish()
    {
        if (current < 0)
            return true;
        const CTableReplyCheck::BulkItem& item = items[static_cast<std::size_t>(current)];
        const bool fits = static_cast<int>(values.size()) == item.elements &&
                          std::all_of(values.begin(), values.end(), [&item](std::string_view v) {
                              return CReplyCheck::IsValue(v, item.kind, item.choices);
                          });
        current = -1;
        values.clear();
        return fits;
    }
    bool Line(std::string_view line);
};

bool BulkCheck::Line(std::string_view line)
{
    if (const std::optional<bool> verdict = CommonLine(line))
        return *verdict;
    const std::size_t tab = line.find('\t');
    const std::string_view head = line.substr(0, tab);
    const bool indexForm = tab != std::string_view::npos && tab + 1 < line.size() && AllDigits(head) &&
                           head.size() <= 3 && head[0] != '0' && std::stoi(std::string(head)) <= kLastBulkIndex;
    const int number = indexForm ? std::stoi(std::string(head)) : 0;
    const CTableReplyCheck::BulkItem* named = indexForm ? At(number) : nullptr;
    const bool takesElements = current >= 0 && !items[static_cast<std::size_t>(current)].text &&
                               static_cast<int>(values.size()) < items[static_cast<std::size_t>(current)].elements;
    if (named != nullptr && number > lastAccepted && (number < lastAccepted + kBulkIndexWindow || !takesElements)) {
        if (!Finish() || named->marker)
            return false;
        excluded = !named->taken;
        if (excluded)
            return true;
        current = number - 1;
        lastAccepted = number;
        for (const std::string_view value : Fields(line.substr(tab + 1)))
            values.push_back(value);
        return true;
    }
    // The model places them nowhere and says so; the items before them are the relay's.
    if (beyond || (indexForm && number > static_cast<int>(items.size()) && number > lastAccepted)) {
        beyond = true;
        return Finish();
    }
    if (current < 0)
        return excluded;
    // A line naming a later item that the model would take as a value: the item it names is lost.
    if (named != nullptr && number > lastAccepted)
        return false;
    if (line.front() == '\t') {
        for (const std::string_view value : Fields(line.substr(1)))
            values.push_back(value);
        return true;
    }
    if (!takesElements || tab != std::string_view::npos)
        return false;
    values.push_back(line);
    return true;
}

} // namespace

int CTableReplyCheck::ElementCount(std::string_view formatText, int length)
{
    std::string word(formatText.substr(0, formatText.find(' ')));
    std::transform(word.begin(), word.end(), word.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
    if (word == "STRING" || word == "MERKKIJONO")
        return 1;
    return length > kMostElements ? 0 : std::max(length, 0);
}

bool CTableReplyCheck::IsItemTable(std::string_view reply, const StorageRange& storageRange)
{
    if (!reply.starts_with(kCountLine))
        return false;
    TableCheck check(storageRange);
    for (const std::string_view line : CReplyCheck::CrLfLines(reply)) {
        if (!check.Line(line))
            return false;
    }
    return check.End();
}

bool CTableReplyCheck::IsBulkValues(std::string_view reply, const std::vector<BulkItem>& items)
{
    BulkCheck check{.items = items, .values = {}};
    for (const std::string_view line : CReplyCheck::CrLfLines(reply)) {
        if (!check.Line(line))
            return false;
    }
    return check.Finish();
}
