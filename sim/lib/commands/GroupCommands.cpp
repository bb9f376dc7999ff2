/*
 * Answers "?" and "g" for the groups of the device's menu by building each reply as a list of
 * lines and handing these to the command. Each handler first tries the command as a group's; when
 * that returns false, it goes unchanged to the handler registered before, which must therefore be
 * in the table first. The item table gathers the fields of its entries up front, because a field
 * can be sent as a reference to an earlier entry's, while the value table is built straight from
 * the items. Describing a group changes it: a counter in the group decides the title of the reply.
 */
#include "commands/GroupCommands.h"

#include "commands/ItemCommands.h"

#include "device/SimDevice.h"
#include "device/SimGroup.h"

#include <algorithm>
#include <sstream>

namespace sim {
namespace {

// A reference names an entry this many places back at the most.
constexpr size_t kFarthestReference = 9;
constexpr size_t kMostReferenceDigits = 64;

std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Access words are separated by blanks and must match whole, so "R W" counts as readable and "RW"
// does not.
bool HasReadWord(const std::string& access)
{
    std::istringstream words(access);
    std::string word;
    while (words >> word) {
        if (word == "R")
            return true;
    }
    return false;
}

// "name" and the index of "name[n]".
bool SplitIndexed(const std::string& arguments, std::string& name, int& index)
{
    const std::string text = Trimmed(arguments);
    const size_t open = text.find('[');
    // Exactly one character may stand between the brackets, which must end the text: "Menu[1]"
    // passes, "Menu[]" and "Menu[12]" do not and are left to the item handler.
    if (open == std::string::npos || text.back() != ']' || open + 2 != text.size() - 1)
        return false;
    name = text.substr(0, open);
    // The character is not checked to be a digit here; the caller relies on its own test for 1 or
    // 2 to turn away whatever else comes out.
    index = text[open + 1] - '0';
    return true;
}

// The digits of `text` when `earlier` is the same text but for its digits, digit for digit.
std::optional<std::string> DigitsInShapeOf(const std::string& earlier, const std::string& text)
{
    if (earlier.size() != text.size())
        return std::nullopt;
    // The digits of all numbers in the text are strung together without separators. The earlier
    // text shows where each belongs: after "In 1 Out 2", the text "In 3 Out 4" gives "34".
    std::string digits;
    for (size_t i = 0; i < text.size(); ++i) {
        if (IsDigit(text[i]) != IsDigit(earlier[i]) || (!IsDigit(text[i]) && text[i] != earlier[i]))
            return std::nullopt;
        if (IsDigit(text[i]))
            digits += text[i];
    }
    if (digits.empty() || digits.size() > kMostReferenceDigits)
        return std::nullopt;
    return digits;
}

// One field of the entry at `position`: a reference to the same field of an entry not far before
// it when that is shorter, else the text. `fields` holds the field of every entry (none for markers).
std::string Shortened(const std::vector<std::optional<std::string>>& fields, size_t position, const std::string& text,
                      bool references)
{
    if (!references || text.empty())
        return text;
    // The nearest entry is tried first, but a match that saves nothing does not end the search.
    // For "AB12" after "AB34", "@1n12" is longer than the text; if the entry two back is "AB12" as
    // well, "@2" is used. Distances stay at one digit through the limit of 9.
    for (size_t k = 1; k <= std::min(position, kFarthestReference); ++k) {
        const std::optional<std::string>& earlier = fields[position - k];
        if (!earlier.has_value())
            continue;
        std::string reference;
        if (*earlier == text)
            reference = "@" + std::to_string(k);
        else if (const auto digits = DigitsInShapeOf(*earlier, text))
            reference = "@" + std::to_string(k) + "n" + *digits;
        // Only a strictly shorter reference is worth sending; at equal length the plain text goes
        // out.
        if (!reference.empty() && reference.size() < text.size())
            return reference;
    }
    return text;
}

// A value inside a line of tab-separated values: a tab cannot travel as itself, and a text with a
// blank comes in quotes.
std::string TableValue(const std::string& value, bool isString)
{
    std::string out;
    // The tab is replaced before the blank is looked for, so a text whose only white space is a
    // tab gets no quotes.
    for (const char c : value)
        out += c == '\t' ? std::string("$09") : std::string(1, c);
    if (isString && out.find(' ') != std::string::npos)
        out = '"' + out + '"';
    return out;
}

std::vector<std::string> TableValues(const CSimItem& item)
{
    std::vector<std::string> values;
    for (const std::string& value : item.values)
        values.push_back(TableValue(value, item.IsString()));
    return values;
}

// Further values go on lines of their own when the layout asks for it; an empty one could not.
bool OnOwnLines(const GroupTableLayout& layout, const std::vector<std::string>& values)
{
    // The test for an empty list must come first, because begin() + 1 is not valid on an empty
    // vector. The first value may be empty, as it shares a line with its keyword or number.
    return layout.elementLines && !values.empty() &&
           std::none_of(values.begin() + 1, values.end(), [](const std::string& v) { return v.empty(); });
}

std::string Joined(const std::vector<std::string>& values, size_t first, size_t count)
{
    std::string line;
    for (size_t i = first; i < std::min(values.size(), first + count); ++i)
        line += (i == first ? "" : "\t") + values[i];
    return line;
}

// Every entry's fields, for the references: name, description, access, unit, format.
struct EntryFields {
    // The five lists run parallel to the group's entries, so one position addresses the same entry
    // in each of them.
    std::vector<std::optional<std::string>> name, description, access, unit, range;
};

EntryFields FieldsOf(const CSimDevice& device, const CSimGroup& group)
{
    EntryFields fields;
    for (const std::string& entry : group.entries) {
        // Markers and names the device does not know still take a slot without a value. Leaving
        // them out would shift the later entries and make the distances in references wrong.
        const CSimItem* item = CSimGroup::IsMarker(entry) ? nullptr : device.FindItem(entry);
        const auto field = [item](const std::string& text) {
            return item == nullptr ? std::nullopt : std::optional<std::string>(text);
        };
        fields.name.push_back(field(entry));
        fields.description.push_back(field(item ? item->description : ""));
        fields.access.push_back(field(item ? item->access : ""));
        fields.unit.push_back(field(item ? item->unit : ""));
        fields.range.push_back(item && item->range ? std::optional<std::string>(*item->range) : std::nullopt);
    }
    return fields;
}

// `index` is the number sent to the client, while `position` is the place in the group's entries,
// from which references count back. They are not interchangeable, since numbering starts at 1 and
// can jump.
void AddItemEntry(std::vector<std::string>& lines, const CSimItem& item, size_t position, size_t index,
                  const EntryFields& fields, const GroupTableLayout& layout)
{
    const bool refs = layout.references;
    std::string line = std::to_string(index) + "\t" + Shortened(fields.name, position, item.name, refs) + "\t" +
                       Shortened(fields.description, position, item.description, refs) + "\t" +
                       std::to_string(item.length) + "\t" + Shortened(fields.access, position, item.access, refs);
    // An empty unit leaves out its tab too, so the line ends after the access field.
    if (!item.unit.empty())
        line += "\t" + Shortened(fields.unit, position, item.unit, refs);
    lines.push_back(line);

    // A storage text set in the layout for this item takes the place of its range, even when the
    // item has one.
    if (const auto storage = layout.storage.find(item.name); storage != layout.storage.end()) {
        lines.push_back("RA\t" + storage->second);
    } else if (item.range.has_value()) {
        const std::string range = Shortened(fields.range, position, *item.range, refs);
        const std::vector<std::string> parts = SplitAtBlanks(range, layout.rangeLineWidth);
        // Continued lines are numbered from the second on: "RA", "RA1", "RA2". An empty range
        // still gives one part and so a bare "RA" line.
        for (size_t i = 0; i < parts.size(); ++i)
            lines.push_back((i == 0 ? std::string("RA") : "RA" + std::to_string(i)) + "\t" + parts[i]);
    }
    if (!item.label.empty())
        lines.push_back("LA\t" + item.label);

    const std::vector<std::string> values = TableValues(item);
    if (values.empty())
        return;
    if (OnOwnLines(layout, values)) {
        lines.push_back("VA\t" + values[0]);
        lines.insert(lines.end(), values.begin() + 1, values.end());
        return;
    }
    // At least one value goes on a line; a setting of 0 would otherwise keep the loop below from
    // advancing. With 3 a line, 7 values go out as "VA" with 3, "VA1" with 3 and "VA2" with 1.
    const size_t perLine = std::max<size_t>(layout.valuesPerLine, 1);
    for (size_t first = 0, n = 0; first < values.size(); first += perLine, ++n)
        lines.push_back((n == 0 ? std::string("VA") : "VA" + std::to_string(n)) + "\t" + Joined(values, first, perLine));
}

bool DescribeGroup(CCommandContext& command)
{
    CSimGroup* group = FindGroup(command.Device(), Trimmed(command.Arguments()));
    if (group == nullptr)
        return false;
    for (const std::string& line : GroupDescription(*group))
        command.AddLine(line);
    return true;
}

bool GetGroup(CCommandContext& command)
{
    std::string name;
    int index = 0;
    // An element index of an ordinary item, such as 0 or 3, fails here and so reaches the item
    // handler.
    if (!SplitIndexed(command.Arguments(), name, index) || (index != 1 && index != 2))
        return false;
    const CSimGroup* group = FindGroup(command.Device(), name);
    if (group == nullptr)
        return false;
    const std::vector<std::string> lines =
        index == 1 ? GroupItemTable(command.Device(), *group) : GroupValues(command.Device(), *group);
    for (const std::string& line : lines)
        command.AddLine(line);
    return true;
}

} // namespace

std::vector<std::string> GroupDescription(CSimGroup& group)
{
    ++group.describes;
    std::string title = group.title;
    // With `infoDiffers` at 2, the first two replies carry " (1)" and " (2)" after the title and
    // later ones the plain title, so repeated describes of one group differ.
    if (group.describes <= group.infoDiffers)
        title += " (" + std::to_string(group.describes) + ")";
    // An empty field is its keyword alone, as for items.
    const auto field = [](const char* keyword, const std::string& value) {
        return value.empty() ? std::string(keyword) : std::string(keyword) + " " + value;
    };
    std::vector<std::string> lines = {field("DESCRIPTION:", title), field("UNIT:", group.unit),
                                      field("LABEL:", group.label), field("LENGTH:", std::to_string(group.length)),
                                      field("ACCESS:", group.access), field("RANGE:", group.range)};
    // Only the first information line carries the keyword; the rest follow as they are.
    for (size_t i = 0; i < group.info.size(); ++i)
        lines.push_back(i == 0 ? "VALUE: " + group.info[i] : group.info[i]);
    if (group.info.empty())
        lines.push_back("VALUE:");
    return lines;
}

std::vector<std::string> GroupItemTable(const CSimDevice& device, const CSimGroup& group)
{
    const EntryFields fields = FieldsOf(device, group);
    std::vector<std::string> lines = {"ITEMS\t" + std::to_string(group.entries.size())};
    for (size_t p = 0; p < group.entries.size(); ++p) {
        // With `jumpAfter` at 3 the entries are numbered 1, 2, 3, 5, 6: one number is skipped and
        // the rest stay one higher. The position passed on for references is not affected.
        const bool jumped = group.table.jumpAfter.has_value() && p >= *group.table.jumpAfter;
        const size_t index = p + 1 + (jumped ? 1 : 0);
        const std::string& entry = group.entries[p];
        if (CSimGroup::IsMarker(entry))
            lines.push_back(std::to_string(index) + "\t" + entry);
        else if (const CSimItem* item = device.FindItem(entry))
            AddItemEntry(lines, *item, p, index, fields, group.table);
    }
    return lines;
}

std::vector<std::string> GroupValues(const CSimDevice& device, const CSimGroup& group)
{
    std::vector<std::string> lines = {"ITEMS\t" + std::to_string(group.entries.size())};
    const size_t perLine = std::max<size_t>(group.table.valuesPerLine, 1);
    for (size_t p = 0; p < group.entries.size(); ++p) {
        // Markers, items that cannot be read and items without values are left out.
        const CSimItem* item = CSimGroup::IsMarker(group.entries[p]) ? nullptr : device.FindItem(group.entries[p]);
        if (item == nullptr || !HasReadWord(item->access) || item->values.empty())
            continue;
        const std::vector<std::string> values = TableValues(*item);
        // The number is the entry's plain place counted from 1, so entries left out above show as
        // gaps and the jump of the item table is not applied.
        lines.push_back(std::to_string(p + 1) + "\t" + Joined(values, 0, perLine));
        // The size test also keeps begin() + perLine inside the vector. Values on their own lines
        // carry no leading tab, unlike the continued lines below.
        if (OnOwnLines(group.table, values) && values.size() > perLine) {
            lines.insert(lines.end(), values.begin() + static_cast<std::ptrdiff_t>(perLine), values.end());
            continue;
        }
        for (size_t first = perLine; first < values.size(); first += perLine)
            lines.push_back("\t" + Joined(values, first, perLine));
    }
    return lines;
}

void RegisterGroupCommands(CCommandTable& table)
{
    const CommandHandler* describe = table.Find("?");
    const CommandHandler* get = table.Find("g");
    // The handlers are copied, not kept as pointers, because the Add calls below put new handlers
    // in their place. An empty one stands for none and is tested before it is called.
    const CommandHandler describeItem = describe != nullptr ? *describe : CommandHandler{};
    const CommandHandler getItem = get != nullptr ? *get : CommandHandler{};
    table.Add("?", [describeItem](CCommandContext& command) {
        if (!DescribeGroup(command) && describeItem)
            describeItem(command);
    });
    table.Add("g", [getItem](CCommandContext& command) {
        if (!GetGroup(command) && getItem)
            getItem(command);
    });
}

} // namespace sim
