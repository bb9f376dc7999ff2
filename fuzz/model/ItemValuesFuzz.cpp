// Fuzzes what an item makes of a relay's words: a format text and access words applied offline,
// its choices walked, and a line of tab-separated values merged in. The input is the format text,
// the access text and the value line, separated by NUL bytes.

#include "../FuzzSupport.h"

#include "model/Parameter.h"

#include "common/Utf8.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);
    CParameter item;
    item.ResetFlags();
    item.SetName("Item");
    item.GetFormatText().SetText(Utf8ToUtf16(NextPart(input)));
    item.SetAccessText(NextPart(input));
    item.SetLength(static_cast<int32_t>(size % 1000));
    item.InitOffline(nullptr);
    Check(item.GetTypeKeyword().size() <= CParamValue::kMaxTypeKeywordBytes);
    Check(item.GetElementCount() >= 0 && item.GetElementCount() <= CParamFormat::kMaxElements);

    const std::string_view values = NextPart(input);
    const int next = item.MergeValuesText(1, values, (size & 1) != 0);
    Check(next >= 1);
    const int choices = item.GetEnumChoiceCount();
    for (int i = 0; i < 4; ++i) {
        const int32_t index = item.FindEnumIndex(i);
        Check(index == CParamValue::kNoChoice || (index >= 0 && index < choices));
    }
    for (const auto& choice : item.GetEnumChoices(0xFFFFFFFF, 64))
        Check(!choice.empty() && choice.size() < 64);
    item.SelectEnumChoice(static_cast<int>(size % 7), 0);
    item.GetOtherChoice(0);
    return 0;
}
