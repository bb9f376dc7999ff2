#include "app/plugins/PluginRequests.h"

#include "app/plugins/PluginFrame.h"
#include "app/plugins/PluginServices.h"
#include "comm/AccessState.h"
#include "common/Utf8.h"
#include "model/Parameter.h"

#include <climits>

namespace PluginRequests {
namespace {

// The "%d" after '[': blanks, a sign and digits; none when there is no number or it does not fit.
std::optional<int> ElementIndex(std::u16string_view text)
{
    std::size_t pos = 0;
    while (pos < text.size() && (text[pos] == u' ' || (text[pos] >= u'\t' && text[pos] <= u'\r')))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == u'+' || text[pos] == u'-'))
        negative = text[pos++] == u'-';
    const std::size_t digits = pos;
    long long value = 0;
    while (pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9') {
        value = value * 10 + (text[pos++] - u'0');
        if (value > INT_MAX)
            return std::nullopt;
    }
    if (pos == digits)
        return std::nullopt;
    return static_cast<int>(negative ? -value : value);
}

// May the plugin set this item now? The item must ask for more than read-only rights, the login
// level in force must reach what its access words ask for, and the words must have made it
// writable at that level (which also keeps the relay's write lock).
bool MaySet(const CParameter& item)
{
    const int32_t required = item.GetRequiredLevel();
    return required != kAccessReadOnly && required <= CAccessState::Current().Level() &&
           item.TestWriteFlags(kWriteWritable);
}

} // namespace

std::optional<std::string> AnswerGet(IPluginServices& services, std::string_view payload)
{
    if (payload.empty() || payload.size() > kLongestName)
        return std::nullopt;
    const CParameter* item = services.FindParamByName(Utf8ToUtf16(payload));
    if (item == nullptr || item->GetName().size() > kLongestName ||
        item->GetValueList().GetText().size() > kLongestValueText)
        return std::nullopt;
    std::string reply = item->GetName() + '=' + Utf16LineToUtf8(item->GetValueList().GetText());
    // A first line whose UTF-8 form does not fit in a frame is refused rather than cut.
    if (reply.size() >= kPluginSendLimit)
        return std::nullopt;
    return reply;
}

bool AnswerSet(IPluginServices& services, std::string_view payload)
{
    if (payload.empty() || payload.size() > kLongestSet)
        return false;
    const std::u16string text = Utf8ToUtf16(payload);
    const std::size_t equals = text.find(u'=');
    if (equals == std::u16string::npos)
        return false;
    std::u16string_view name = std::u16string_view(text).substr(0, equals);
    const std::u16string_view value = std::u16string_view(text).substr(equals + 1);
    int element = 0;
    if (const std::size_t bracket = name.find(u'['); bracket != std::u16string_view::npos) {
        const auto index = ElementIndex(name.substr(bracket + 1));
        if (!index)
            return false;
        element = *index;
        name = name.substr(0, bracket);
    }
    // A line break would spill into the next elements of the value.
    if (value.find_first_of(u"\r\n") != std::u16string_view::npos)
        return false;
    CParameter* item = services.FindParamByName(name);
    if (item == nullptr || element < 0 || element >= item->GetLength() || element >= item->GetElementCount() ||
        !MaySet(*item))
        return false;
    return services.CommitValue(*item, element, value);
}

} // namespace PluginRequests
