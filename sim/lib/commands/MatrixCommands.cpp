/*
 * Builds the answer for the matrix group's table and for the two lists that the group names among
 * its entries. The matrix rows are first collected with their full fields, then written one by
 * one, with fields shortened to references to earlier rows where that is allowed, and finally cut
 * or padded as the fault settings ask. Because it has to see "g" for the matrix before the
 * ordinary group handler does, its registration comes after that one; what it does not answer goes
 * on to the handler found then.
 */
#include "commands/MatrixCommands.h"

#include "commands/GroupCommands.h"
#include "device/SimDevice.h"
#include "device/SimGroup.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace sim {
namespace {

// Keeps the distance in a reference to a single digit.
constexpr size_t kFarthestRow = 9;
constexpr size_t kNineLines = 9;
// These positions count from 0 in the matrix group's entries.
constexpr size_t kOutputListEntry = 2;
constexpr size_t kColumnListEntry = 3;

bool IsRow(std::string_view name)
{
    return name.rfind("OMC_", 0) == 0;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The digits of `text` when it has the shape of `earlier`: the same characters but for digits,
// and digits where `earlier` has them.
std::optional<std::string> SameShapeDigits(const std::string& earlier, const std::string& text)
{
    if (earlier.size() != text.size())
        return std::nullopt;
    std::string digits;
    for (size_t i = 0; i < text.size(); ++i) {
        // A digit facing another character falls through to the comparison below and fails there,
        // so digits must stand in the same places in both texts.
        if (IsDigit(earlier[i]) && IsDigit(text[i]))
            digits += text[i];
        else if (earlier[i] != text[i])
            return std::nullopt;
    }
    if (digits.empty())
        return std::nullopt;
    return digits;
}

std::string HexValues(const CSimItem& item)
{
    std::string text;
    for (size_t i = 0; i < item.values.size(); ++i) {
        char hex[16];
        // The item's values are decimal text and go out in upper-case hexadecimal, so "255"
        // becomes "FF". A text that is no number gives "0".
        std::snprintf(hex, sizeof hex, "%lX", std::strtoul(item.values[i].c_str(), nullptr, 10));
        text += (i == 0 ? "" : "\t") + std::string(hex);
    }
    return text;
}

struct RowFields {
    std::string name, description, values;
};

// A field of row `p` written as a reference to the same field of an earlier row, when one is
// shorter: `field` picks the field, `digitsAllowed` whether it may differ in its digits.
std::string Referenced(const std::vector<std::optional<RowFields>>& rows, size_t p, std::string RowFields::*field,
                       bool digitsAllowed)
{
    // Row `p` itself must be present; only the earlier rows are tested for a missing slot.
    const std::string& text = (*rows[p]).*field;
    if (text.empty())
        return text;
    for (size_t k = 1; k <= std::min(p, kFarthestRow); ++k) {
        if (!rows[p - k].has_value())
            continue;
        const std::string& earlier = (*rows[p - k]).*field;
        std::string reference;
        // A name never uses the bare "@k" form, even when it equals an earlier one; it needs the
        // form with digits. "OMC_12" after "OMC_11" becomes "@1n12", one character shorter.
        if (earlier == text && field != &RowFields::name)
            reference = "@" + std::to_string(k);
        else if (digitsAllowed)
            if (const auto digits = SameShapeDigits(earlier, text))
                reference = "@" + std::to_string(k) + "n" + *digits;
        // A reference that saves nothing is dropped and the next row back is tried.
        if (!reference.empty() && reference.size() < text.size())
            return reference;
    }
    return text;
}

const CSimGroup* MatrixGroup(const CSimDevice& device)
{
    const auto group = std::find_if(device.groups.begin(), device.groups.end(),
                                    [](const CSimGroup& g) { return g.name == kMatrixGroupName; });
    return group == device.groups.end() ? nullptr : &*group;
}

// "g <list>[1]" for the output list and the column list (entries 2 and 3 of the matrix): the item
// table of the items the list's values name.
std::optional<std::vector<std::string>> ListItemTable(const CSimDevice& device, const std::string& arguments)
{
    const CSimGroup* matrix = MatrixGroup(device);
    if (matrix == nullptr)
        return std::nullopt;
    for (size_t position : {kOutputListEntry, kColumnListEntry}) {
        if (position >= matrix->entries.size() || arguments != matrix->entries[position] + "[1]")
            continue;
        const CSimItem* list = device.FindItem(matrix->entries[position]);
        if (list == nullptr)
            return std::nullopt;
        // A temporary group, with the list's values as entries and the default table layout, lets
        // the ordinary item table code do the work.
        CSimGroup table;
        table.name = list->name;
        table.entries = list->values;
        return GroupItemTable(device, table);
    }
    return std::nullopt;
}

} // namespace

std::optional<std::vector<std::string>> MatrixReply(const CSimDevice& device, const MatrixFaults& faults)
{
    const CSimGroup* group = MatrixGroup(device);
    if (group == nullptr)
        return std::nullopt;
    std::vector<std::optional<RowFields>> rows;
    for (const std::string& entry : group->entries) {
        // Entries that are no rows, or that the device does not know, keep an empty slot, so that
        // positions here match the group's entries and references count back correctly. Such an
        // entry goes out as its bare name.
        const CSimItem* item = IsRow(entry) ? device.FindItem(entry) : nullptr;
        if (item == nullptr)
            rows.emplace_back();
        else
            rows.push_back(RowFields{entry, item->description, HexValues(*item)});
    }
    std::vector<std::string> lines;
    for (size_t p = 0; p < rows.size(); ++p) {
        if (!rows[p].has_value()) {
            lines.push_back(group->entries[p]);
            continue;
        }
        const bool refs = faults.references;
        std::string name = refs ? Referenced(rows, p, &RowFields::name, true) : rows[p]->name;
        const std::string description = refs ? Referenced(rows, p, &RowFields::description, true) : rows[p]->description;
        // Values may refer back only when they are equal, never by their digits.
        std::string values = refs ? Referenced(rows, p, &RowFields::values, false) : rows[p]->values;
        // The faults are put in after the shortening, so they override whatever reference was
        // chosen. The broken name is the row's full name with an "X" added.
        if (faults.unknownNameAt == p)
            name = rows[p]->name + "X";
        // The reference reaches one place before the first entry: at position 4 it is "@5", though
        // only four entries come before.
        if (faults.badReferenceAt == p)
            values = "@" + std::to_string(p + 1);
        if (faults.oneTabAt == p)
            lines.push_back(name + "\t" + description);
        else
            lines.push_back(name + "\t" + description + "\t" + values);
    }
    if (faults.nineLines && lines.size() > kNineLines)
        lines.resize(kNineLines);
    // Each line counts with two characters more than its text. With 90 counted and `padTo` at 100,
    // "Spare0" brings it to 98 and "Spare1" to 106, which ends the padding. It runs after the cut
    // to nine lines, so the two settings together can give more than nine.
    size_t size = 0;
    for (const std::string& line : lines)
        size += line.size() + 2;
    for (int n = 0; size < faults.padTo; ++n) {
        lines.push_back("Spare" + std::to_string(n));
        size += lines.back().size() + 2;
    }
    return lines;
}

void RegisterMatrixCommands(CCommandTable& table, MatrixFaults faults)
{
    const CommandHandler* get = table.Find("g");
    const CommandHandler before = get != nullptr ? *get : CommandHandler{};
    table.Add("g", [before, faults](CCommandContext& command) {
        // The arguments must match exactly, with no blanks trimmed, or the request goes on to the
        // earlier handler.
        const auto lines = command.Arguments() == std::string(kMatrixGroupName) + "[1]"
                               ? MatrixReply(command.Device(), faults)
                               : ListItemTable(command.Device(), command.Arguments());
        if (lines) {
            for (const std::string& line : *lines)
                command.AddLine(line);
            return;
        }
        if (before)
            before(command);
    });
}

} // namespace sim
