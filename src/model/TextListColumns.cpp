/*
 * Splits the lines of a text list into fields and finds the column widths they need. The widths
 * come from a single pass, so a unit line affects only the data lines after it. The fields are
 * views into the caller's text, which must outlive them.
 */
#include "model/TextListColumns.h"

#include "common/Utf8.h"

#include <algorithm>
#include <cstddef>

std::optional<std::vector<std::string_view>> SplitTextListFields(std::string_view line, std::string_view separator)
{
    std::vector<std::string_view> fields;
    // An empty separator would be found at position 0 each time and never shorten the line.
    if (separator.empty()) {
        fields.push_back(line);
        return fields;
    }
    for (;;) {
        // Tested before each field is added, so 40 fields pass and a 41st fails. With ";" the line
        // "a;;b" gives "a", an empty field and "b".
        if (fields.size() == kMaxTextListColumns)
            return std::nullopt;
        const std::size_t at = line.find(separator);
        fields.push_back(line.substr(0, at));
        if (at == std::string_view::npos)
            return fields;
        line.remove_prefix(at + separator.size());
    }
}

int ComputeColumnWidths(const std::vector<std::string_view>& lines, int limit, TextListWidths& widths,
                        bool includeTitles)
{
    widths.fill(5);
    if (lines.empty())
        return 0;
    const std::string_view separator = lines[0];
    std::array<int, kMaxTextListColumns> units{};
    int columns = 0;
    const std::size_t end = std::min(lines.size(), static_cast<std::size_t>(std::max(limit, 0)) + 1);
    for (std::size_t n = 1; n < end; ++n) {
        std::string_view line = lines[n];
        const bool unitLine = line.starts_with("U:");
        const bool titleLine = line.starts_with("T:");
        if (titleLine && !includeTitles)
            continue;
        if (unitLine || titleLine)
            line.remove_prefix(2);
        const auto fields = SplitTextListFields(line, separator);
        if (!fields)
            return 0;
        for (std::size_t j = 0; j < fields->size(); ++j) {
            const int count = static_cast<int>(Utf8CharCount((*fields)[j]));
            int wanted = count;
            if (unitLine) {
                units[j] = count;
                continue;
            }
            // A field "110.5" under the unit "kV" wants 5 + 2 + 1 = 8 characters.
            if (!titleLine)
                wanted = count + units[j] + 1;
            widths[j] = std::min(std::max(widths[j], wanted), kMaxTextListWidth);
        }
        columns = std::max(columns, static_cast<int>(fields->size()));
    }
    return columns;
}
