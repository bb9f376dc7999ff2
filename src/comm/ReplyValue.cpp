#include "comm/ReplyValue.h"

#include "common/HexEscape.h"
#include "common/LineTools.h"
#include "common/StringTools.h"

void CReplyValue::Decode(std::u16string& element)
{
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
    return MapTextLinesW(text, [](std::u16string_view element) { return Decoded(element); });
}
