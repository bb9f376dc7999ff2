#pragma once
// Lines of narrow (byte) and wide (UTF-16) texts. Positions count bytes in narrow texts and UTF-16
// units in wide ones; "nothing" is npos. Lengths and lines end at the first CR or LF. Lines by
// index (TextLinePtrW and the functions built on it) are separated by CR or CR LF: an LF alone
// separates nothing.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Characters up to the first CR, LF or the end.
std::size_t LineLengthA(std::string_view text);
std::size_t LineLengthW(std::u16string_view text);
// Length of line n; 0 when the text has no line n.
std::size_t TextLineLengthW(std::u16string_view text, int n);

// Start of the next line: after the first CR LF or single LF. Nothing when the text has no line
// break, when nothing follows the break, or when its first CR is not followed by LF.
std::size_t NextLineA(std::string_view text);
std::size_t FindNextLineW(std::u16string_view text);
std::size_t NextLineW(std::u16string_view text);

// Append the text up to its first CR, LF or end to `out`; return the input position where the
// copy stopped. The output end is out.size().
std::size_t CopyLineA(std::string& out, std::string_view text);
std::size_t CopyLineW(std::u16string& out, std::u16string_view text);
// The same up to the first `stop` character or the end.
std::size_t CopyToCharW(std::u16string& out, std::u16string_view text, char16_t stop);

// Start of line n: nothing for n below 0 or past the last line.
std::size_t TextLinePtrW(std::u16string_view text, int n);
// A copy of line n, empty when the text has none.
std::u16string GetTextLineW(std::u16string_view text, int n);
// 1 + the number of CR characters.
int CountTextLinesW(std::u16string_view text);

// 0 when line n of both texts is the same, -1 when it differs or either text lacks it.
int CompareTextLinesW(std::u16string_view a, std::u16string_view b, int n);
// 0 when line n of `text` equals `line`, -1 when it differs or is missing.
int TextLineEqualsW(std::u16string_view text, int n, std::u16string_view line);

// Remove the first line up to the start of the next (NextLineA/W); a text without a next line
// becomes empty.
void RemoveFirstLineA(std::string& text);
void RemoveFirstLineW(std::u16string& text);

// Splits a buffer into lines: every run of CR and LF ends one line, so empty lines vanish except
// a leading one. The count is the size of the result; the views point into `buffer`.
std::vector<std::string_view> SplitLines(std::string_view buffer);

// Each CR LF-separated line of `text` (empty ones keep their place) through `line`, joined again
// by CR LF.
std::u16string MapTextLinesW(std::u16string_view text,
                             const std::function<std::u16string(std::u16string_view)>& line);

// Splits at every tab: one field more than there are tabs.
std::vector<std::string_view> SplitTabFields(std::string_view buffer);

// Turns every ';' into a tab.
void SemicolonsToTabs(std::string& text);
