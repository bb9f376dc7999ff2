// Fuzzes the helpers that read outside input (relay replies, files): UTF-8 decoding and repair,
// "$XX" unescaping, the device character set, line and token splitting and CTextLines. Besides
// the sanitizers it checks the properties the callers rely on.

#include "common/DeviceCharset.h"
#include "common/HexEscape.h"
#include "common/LineTools.h"
#include "common/StringTools.h"
#include "common/TextLines.h"
#include "common/Utf8.h"
#include "common/Utf8Check.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void FuzzUtf8(const std::string& input)
{
    // A repaired text that does not end inside a sequence is valid, and repairing it again
    // changes nothing.
    std::string repaired = input + "A";
    RepairUtf8(repaired);
    Check(IsValidUtf8(repaired));
    std::string again = repaired;
    RepairUtf8(again);
    Check(again == repaired);

    // Decoding what was encoded gives the same units back.
    std::u16string wide = Utf8ToUtf16(input);
    std::string narrow = Utf16ToUtf8(wide);
    Check(narrow.size() == CountUtf8Bytes(wide));
    Check(Utf8ToUtf16(narrow) == wide);
    std::size_t size = input.empty() ? 0 : static_cast<unsigned char>(input[0]);
    Check(size == 0 || StringToUtf8Bounded(wide, size).size() < size);
    (void)Utf8ToString(input);
    (void)HasUtf8Sequence(input);
    (void)CompareWithUtf8(wide, input);
}

void FuzzEscapesAndCharset(const std::string& input)
{
    std::string text = input;
    int count = UnescapeHexA(text);
    Check(count >= 0 && text.size() <= input.size());

    std::u16string wide(input.begin(), input.end());
    UnescapeHexW(wide);
    Check(wide.size() <= input.size());

    text = input;
    DeviceTextToUtf8(text);
    Check(text.size() <= 2 * input.size());
    std::string shrinking = input;
    Utf8ToDeviceText(shrinking);
    Check(shrinking.size() <= input.size());
}

void FuzzLinesAndTokens(const std::string& input)
{
    for (std::string_view line : SplitLines(input)) {
        for (std::string_view field : SplitTabFields(line))
            Check(field.size() <= line.size());
    }
    std::string_view rest = input;
    std::string token;
    for (std::size_t next; (next = NextTokenA(rest, token)) != std::string::npos;) {
        Check(next > 0 && next <= rest.size());
        rest.remove_prefix(next);
    }
    std::string quoted = input;
    QuoteIfNeededA(quoted);
    int index = 0;
    std::size_t value = FindIndexedKeyValue(input, "L", index);
    Check(value == std::string::npos || value <= input.size());

    CTextLines lines;
    lines.SetText(Utf8ToUtf16(input));
    int count = lines.CountLines();
    Check(count >= 1 && count <= CTextLines::kMaxLines);
    int n = input.empty() ? 0 : static_cast<unsigned char>(input.back()) % 8;
    Check(lines.GetLine(n).size() <= CTextLines::kMaxLineLength);
    lines.SetLine(n, u"x\r\ny");
    Check(lines.GetLine(n) == u"x" && lines.GetLine(n + 1) == u"y");
    lines.DeleteLine(n);
    (void)lines.FindNth(u"\r\n", n);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    FuzzUtf8(input);
    FuzzEscapesAndCharset(input);
    FuzzLinesAndTokens(input);
    return 0;
}
