/*
 * Parses item references, reads and writes the items' values in the device, and registers the
 * basic handlers for "g", "s", "?" and "v". Get and set both go through one lookup that turns
 * "name" or "name[n]" into a pointer to the device's item and an element index, so a set changes
 * the device itself. Failures are reported as errors on the command. Other command sets put their
 * handlers in front of these and use the same lookup helpers, so these have to be registered
 * first.
 */
#include "commands/ItemCommands.h"

#include <charconv>
#include <optional>
#include <utility>

namespace sim {
namespace {

// Long format texts go out on numbered RANGE lines, cut at blanks; the client joins them again
// with a blank.
constexpr size_t kRangeLineWidth = 200;

struct ItemReference {
    std::string name;
    std::optional<int> index; // "name[n]"
};

std::string_view Trimmed(std::string_view text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::optional<ItemReference> ParseReference(std::string_view text)
{
    text = Trimmed(text);
    const size_t open = text.find('[');
    ItemReference ref{std::string(text.substr(0, open)), std::nullopt};
    // Besides an empty name, blanks, tabs or a stray "]" inside the name make the reference
    // invalid; blanks around the whole text were trimmed before.
    if (ref.name.empty() || ref.name.find_first_of(" \t]") != std::string::npos)
        return std::nullopt;
    if (open == std::string_view::npos)
        return ref;
    const std::string_view digits = text.substr(open + 1, text.size() - open - 2);
    int index = -1;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
    // The number must fill the brackets completely. from_chars accepts a minus sign, hence the
    // test for a negative index, and reports a number too large for int through `ec`. So "Name[2]"
    // gives 2, while "Name[]", "Name[2x]" and "Name[-1]" are refused.
    if (text.back() != ']' || digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || index < 0)
        return std::nullopt;
    ref.index = index;
    return ref;
}

std::string Field(std::string_view keyword, std::string_view value)
{
    std::string line(keyword);
    if (!value.empty()) {
        line += ' ';
        line += value;
    }
    return line;
}

std::vector<std::string> RangeLines(const std::string& range)
{
    const std::vector<std::string> parts = SplitAtBlanks(range, kRangeLineWidth);
    std::vector<std::string> lines;
    // The keywords run "RANGE:", "RANGE1:", "RANGE2:". An empty range still yields one part and
    // with it the bare "RANGE:".
    for (size_t i = 0; i < parts.size(); ++i)
        lines.push_back(Field(i == 0 ? "RANGE:" : "RANGE" + std::to_string(i) + ":", parts[i]));
    return lines;
}

void Get(CCommandContext& command)
{
    const auto element = FindElement(command.Device(), command.Arguments());
    if (!element.has_value()) {
        command.AddError(kIllegalParameter);
        return;
    }
    const std::vector<std::string>& values = element->item->values;
    // Two device settings decide whether the answer runs on to the last element, one for "name[n]"
    // and one for the plain name. With three elements, "name[1]" then answers the second and third
    // instead of the second alone.
    const bool rest = element->indexed ? command.Device().getIndexAnswersRest : command.Device().getAnswersAllElements;
    if (!rest) {
        if (element->index < values.size()) // an item without elements has nothing to answer
            command.AddLine(values[element->index]);
        return;
    }
    for (size_t i = element->index; i < values.size(); ++i)
        command.AddLine(values[i]);
}

void Set(CCommandContext& command)
{
    const std::string& arguments = command.Arguments();
    const size_t equals = arguments.find('=');
    const auto element = equals == std::string::npos
                             ? std::nullopt
                             : FindElement(command.Device(), std::string_view(arguments).substr(0, equals));
    // The lookup lets a plain name through even when the item has no elements, so the bound is
    // tested again before index 0 is written.
    if (!element.has_value() || element->index >= element->item->values.size()) {
        command.AddError(kIllegalParameter);
        return;
    }
    // Read-only items, and values outside the item's range or choices, are refused.
    std::string value = UnquotedValue(std::string_view(arguments).substr(equals + 1));
    if (!element->item->IsWritable() || !element->item->Accepts(value)) {
        command.AddError(kCannotWrite);
        return;
    }
    element->item->values[element->index] = std::move(value);
}

// The keyword lines in the order the client reads them: ACCESS before RANGE (an empty RANGE is
// accepted only after an ACCESS with a command word) and VALUE last (all that follows it, the
// further elements one a line, is the value).
void Describe(CCommandContext& command)
{
    const auto ref = ParseReference(command.Arguments());
    // Only a whole item can be described; a reference with an index is refused as an unknown name
    // is.
    const CSimItem* item = ref.has_value() && !ref->index.has_value() ? command.Device().FindItem(ref->name) : nullptr;
    if (item == nullptr) {
        command.AddError(kIllegalParameter);
        return;
    }
    command.AddLine(Field("DESCRIPTION:", item->description));
    command.AddLine(Field("UNIT:", item->unit));
    command.AddLine(Field("LABEL:", item->label));
    command.AddLine(Field("LENGTH:", std::to_string(item->length)));
    command.AddLine(Field("ACCESS:", item->access));
    if (item->range.has_value()) {
        for (const std::string& line : RangeLines(*item->range))
            command.AddLine(line);
    }
    for (size_t i = 0; i < item->values.size(); ++i)
        command.AddLine(i == 0 ? Field("VALUE:", item->values[i]) : item->values[i]);
    if (item->values.empty())
        command.AddLine("VALUE:");
    if (!item->valuePointer.empty())
        command.AddLine(Field("VALUE PNTR:", item->valuePointer));
    if (!item->dbItemPointer.empty())
        command.AddLine(Field("DBITEM PNTR:", item->dbItemPointer));
}

void Identify(CCommandContext& command)
{
    for (const std::string& line : command.Device().identity)
        command.AddLine(line);
}

} // namespace

std::optional<Element> FindElement(CSimDevice& device, std::string_view text)
{
    const auto ref = ParseReference(text);
    CSimItem* item = ref.has_value() ? device.FindItem(ref->name) : nullptr;
    if (item == nullptr)
        return std::nullopt;
    // A plain name means element 0; `indexed` keeps it apart from an explicit "name[0]", which the
    // device may answer differently.
    Element element{item, static_cast<size_t>(ref->index.value_or(0)), ref->index.has_value()};
    if (element.indexed && element.index >= item->values.size())
        return std::nullopt;
    return element;
}

std::vector<std::string> SplitAtBlanks(const std::string& text, size_t width)
{
    std::vector<std::string> parts;
    std::string_view rest = text;
    while (rest.size() > width) {
        // A blank exactly at `width` still counts, as the part before it is then `width`
        // characters long: "ab cd ef" at width 5 gives "ab cd" and "ef".
        size_t cut = rest.rfind(' ', width);
        // A blank at the very start would give an empty part, so the cut moves to the next blank
        // at or after `width`, and the part grows longer than the limit.
        if (cut == std::string_view::npos || cut == 0)
            cut = rest.find(' ', width);
        if (cut == std::string_view::npos)
            break;
        parts.emplace_back(rest.substr(0, cut));
        rest = rest.substr(cut + 1);
    }
    parts.emplace_back(rest);
    return parts;
}

// The client quotes a value that holds a blank, and sends an empty one as a quoted blank.
std::string UnquotedValue(std::string_view value)
{
    // One pair of quotes is removed and only when both are there; the size test keeps a single
    // quote character from counting as both. A quoted blank comes out as one blank, not as an
    // empty text.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    return std::string(value);
}

void RegisterItemCommands(CCommandTable& table)
{
    table.Add("g", Get);
    table.Add("s", Set);
    table.Add("?", Describe);
    table.Add("v", Identify);
}

} // namespace sim
