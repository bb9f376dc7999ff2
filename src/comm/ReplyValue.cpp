/*
 * Turns value elements from the relay into plain text, singly or line by line.
 */
#include "comm/ReplyValue.h"

#include "common/HexEscape.h"
#include "common/LineTools.h"
#include "common/StringTools.h"

void CReplyValue::Decode(std::u16string& element)
{
    // Quotes go first, so that an escaped one ("$22") stays text.
    UnquoteW(element);
    UnescapeHexW(element);
}

std::u16string CReplyValue::Decoded(std::u16string_view element)
{
    std::u16string text(element);
    Decode(text);
    return text;
}

std::u16string CReplyValue::DecodedLines(std::u16string_view text)
{
    // Quotes around the whole of several lines, unless the first line is quoted on its own.
    const std::u16string first = GetTextLineW(text, 0);
    // In "a" CR LF "b" the outer quotes belong to two lines and must stay.
    const bool firstQuoted = first.size() >= 2 && first.front() == u'"' && first.back() == u'"';
    if (!firstQuoted && text.size() >= 2 && text.front() == u'"' && text.back() == u'"')
        text = text.substr(1, text.size() - 2);
    return MapTextLinesW(text, [](std::u16string_view element) { return Decoded(element); });
}
