#pragma once
// The columns of a text list: a multi-line value whose line 0 is the column separator, whose
// lines "T:" and "U:" hold the column titles and units, and whose other lines are the data. The
// page's text list painter and the ASCII export lay the columns out by the same widths.

#include <array>
#include <optional>
#include <string_view>
#include <vector>

inline constexpr int kMaxTextListColumns = 40;
// A width is kept in a byte: wider columns stay at this many characters.
inline constexpr int kMaxTextListWidth = 255;
using TextListWidths = std::array<int, kMaxTextListColumns>;

// The line split at every occurrence of the separator; none when that makes more than
// kMaxTextListColumns fields. An empty separator splits nothing.
std::optional<std::vector<std::string_view>> SplitTextListFields(std::string_view line, std::string_view separator);

// From line 1 on, at most `limit` lines: a "U:" line gives each column's unit length, a "T:" line
// (only with `includeTitles`, else it is passed over) raises each column to its title's length,
// a data line to its field's length plus the unit's and one. Lengths are UTF-8 characters; every
// width starts at 5. Returns the most fields of a line, 0 when a line has too many.
int ComputeColumnWidths(const std::vector<std::string_view>& lines, int limit, TextListWidths& widths,
                        bool includeTitles);
