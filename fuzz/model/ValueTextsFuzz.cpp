// Fuzzes what the model makes of texts from the relay and the user when it writes: a format text
// and a typed text clamped to it, numbers of both compared, and a bit list's elements parsed and
// edited. The input is the format text, the typed text and the bit list's elements (one a line),
// separated by NUL bytes.

#include "../FuzzSupport.h"

#include "model/NumberText.h"
#include "model/Parameter.h"

#include "common/Utf8.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace {

void ClampTo(std::string_view format, std::string_view typed, int32_t length)
{
    CParameter item;
    item.ResetFlags();
    item.SetName("Item");
    item.GetFormatText().SetText(Utf8ToUtf16(format));
    item.SetAccessText("R W");
    item.SetLength(length);
    item.InitOffline(nullptr);
    std::u16string text = Utf8ToUtf16(typed);
    const std::u16string before = text;
    item.ClampValueText(text);
    if (item.GetFormatKind() == kFormatString && length > 0)
        Check(text.size() < static_cast<std::size_t>(length) || text == before);
    if (item.GetFormatKind() != kFormatString && item.GetFormatKind() != kFormatRange)
        Check(text == before);
}

void CompareNumbers(std::string_view a, std::string_view b)
{
    const auto x = CNumberText::Read(a);
    const auto y = CNumberText::Read(b);
    if (!x || !y)
        return;
    // The order is the same both ways round.
    Check((*x <=> *y) == (0 <=> (*y <=> *x)));
    Check((*x <=> *x) == 0 || (*x <=> *x) == std::partial_ordering::unordered);
}

void EditBitList(std::string_view elements, std::size_t seed)
{
    CParameter item;
    item.SetFormatFlags(kTypeBitList);
    item.GetValueList().SetText(Utf8ToUtf16(elements));
    const int lines = item.GetValueList().CountLines();
    item.SetElementCount(lines);
    for (int i = 0; i < lines; ++i)
        Check(item.ParseBitLabel(item.GetValue(i)) >= 0);
    const int used = item.LastUsedEntry();
    Check(used >= 2);
    item.EditBitListEntry(static_cast<int>(seed % 5) - 1, static_cast<int>(seed % 13));
    item.BitLabelSpan(static_cast<int>(seed % 3));
    Check(item.GetValueList().CountLines() >= lines || lines > CTextLines::kMaxLines);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string_view format = NextPart(input);
    const std::string_view typed = NextPart(input);
    const std::string_view elements = NextPart(input);
    ClampTo(format, typed, static_cast<int32_t>(size % 40));
    CompareNumbers(typed, format.substr(std::min<std::size_t>(6, format.size())));
    EditBitList(elements, size);
    return 0;
}
