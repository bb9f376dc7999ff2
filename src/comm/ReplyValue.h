#pragma once
// A value element as the relay sends it, made into the element's text: one rule for every read
// (a get, a describe's VALUE lines, bulk values and item tables, and a comparison), so that the
// same relay value never reads as two texts. Surrounding double quotes are the relay's quoting
// of a text with blanks, and "$XX" stands for a byte that could not travel.

#include <string>
#include <string_view>

class CReplyValue {
public:
    // One element: surrounding double quotes removed, then "$XX" escapes resolved.
    static void Decode(std::u16string& element);
    static std::u16string Decoded(std::u16string_view element);
    // Every line of a value text (one element a line), decoded; the lines keep their CR LF. Quotes
    // around the whole text are removed first, unless its first line is quoted on its own.
    static std::u16string DecodedLines(std::u16string_view text);
};
