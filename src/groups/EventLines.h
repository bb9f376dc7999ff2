#pragma once
// The relay's event lines: "date time.fraction code text", blank-separated, and what the event
// log makes of them (the code it describes, the drawn time, the events log file's line).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace EventLines {

// An events log line is at most this many bytes, its line end included.
inline constexpr std::size_t kLogLineBytes = 1024;
// Codes this long or longer are not described.
inline constexpr std::size_t kLongestCode = 30;

// The code whose description the line's event gets: the word after the second blank (after its
// "-" when it does not start with a digit and has one among its first four characters); none
// without two blanks, for an empty code, and for a code with "E" as its third or fourth
// character or "V" as its third.
std::optional<std::u16string> CodeToDescribe(std::u16string_view line);

// The time with its fraction of a second made three digits ("12:00:00.5" -> "12:00:00.500");
// a time without "." stays as it is.
std::u16string PadMilliseconds(std::u16string_view time);

// The first `count` blank-ended fields of a line and the rest after them.
struct Fields {
    std::u16string_view date, time, code, text;
};
Fields SplitFields(std::u16string_view line);

// The line of the events log file: "(" type ":" serial ")" tab, the event line, CR LF, with the
// first three blanks of the whole line turned into tabs, and cut at a character boundary so that
// it fits kLogLineBytes.
std::string LogFileLine(std::u16string_view deviceType, std::u16string_view serialNumber,
                        std::u16string_view eventLine);

} // namespace EventLines
