#pragma once
// Small helpers for tokens, quotes, trimming and searching. Narrow functions work on bytes, wide
// ones on UTF-16 units; positions count the same and "nothing" is npos. A blank is ' '.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Append a text to `out` and return the end of the output.
std::size_t StrCopyEnd(std::string& out, std::string_view text);
std::size_t WcsCopyEnd(std::u16string& out, std::u16string_view text);
// Position of the end of a text.
std::size_t StrEndA(std::string_view text);
std::size_t StrEndW(std::u16string_view text);

// Remove trailing or leading CR and LF; the "Blanks" forms remove blanks too.
void TrimTrailingNewlinesA(std::string& text);
void TrimTrailingNewlinesW(std::u16string& text);
void TrimTrailingBlanksA(std::string& text);
void TrimLeadingNewlinesA(std::string& text);
void TrimLeadingBlanksA(std::string& text);

// Delete every blank and tab.
void RemoveBlanks(std::string& text);

// 'a'-'z' to 'A'-'Z'; returns the end.
std::size_t UpperCaseAsciiW(std::u16string& text);

// Last character, 0 for an empty text.
char16_t LastCharW(std::u16string_view text);

// First occurrence of `what`.
std::size_t StrFind(std::string_view text, std::string_view what);

// Position of the value after the first occurrence of `key` and any blanks after it.
std::size_t FindKeyValue(std::string_view text, std::string_view key);
// The first occurrence of `key` must be followed by a decimal number and ':' (the number goes to
// `index`) or by ':' alone (0 goes to `index`); the value then starts behind the next blank or tab
// and the blanks and tabs after it. Nothing when the key is absent or not followed so.
std::size_t FindIndexedKeyValue(std::string_view text, std::string_view key, int& index);

// A whole decimal number (a leading minus allowed) and nothing else; nothing for any other text.
std::optional<long> WholeDecimalNumber(std::string_view text);

// The text without its leading and trailing characters of codes 1 to 47 (control characters, the
// blank and '!' to '/'); bytes above 127 are kept. Nothing when nothing is left or when the rest
// is not shorter than `room` bytes.
std::optional<std::string> TrimPunctuation(std::string_view text, std::size_t room);

// Takes the next token into `token`: a double-quoted text without its quotes, or the run up to
// the next blank. Returns the position of the rest behind one blank, or nothing when no rest
// follows; after a quoted token the rest must begin with a blank. A text that begins with a
// control character (below 0x20) holds no token: empty token, nothing. An unclosed quote takes
// the rest of the text as the token.
std::size_t NextTokenA(std::string_view text, std::string& token);
std::size_t NextTokenW(std::u16string_view text, std::u16string& token);

// Remove surrounding double quotes (a quote at each end) in place; return the length left.
std::size_t UnquoteA(std::string& text);
std::size_t UnquoteW(std::u16string& text);

// A text with a blank gets quotes around it (or only its missing closing quote when it begins
// with one); a text that begins with a quote and holds no blank loses its quotes.
void QuoteIfNeededA(std::string& text);

// Insert `insert` at `pos` (at most the end), shifting the rest right.
void InsertTextA(std::string& text, std::size_t pos, std::string_view insert);

// Replace every occurrence of `from` that begins at a character start by `to`, going on behind
// each inserted text. An empty `from` changes nothing.
void ReplaceAllUtf8(std::string& text, std::string_view from, std::string_view to);
