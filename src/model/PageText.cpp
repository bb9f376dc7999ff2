#include "model/PageText.h"

#include "common/Utf8.h"

#include <optional>
#include <string>

namespace {

// The UTF-16 form, or none when the text has bytes and none of them converts. Each call converts
// into its own string, so that no text is ever cut and callers need not take turns.
std::optional<std::u16string> Convert(std::string_view text)
{
    std::u16string out;
    DecodeUtf8(out, text);
    if (out.empty() && !text.empty() && text.front() != '\0')
        return std::nullopt;
    return out;
}

} // namespace

void DrawUtf8Text(platform::CCanvas& dc, int x, int y, std::string_view text)
{
    if (const auto converted = Convert(text))
        dc.TextOut({x, y}, *converted);
}

int DrawUtf8TextRect(platform::CCanvas& dc, std::string_view text, platform::Rect& rect, unsigned format)
{
    const auto converted = Convert(text);
    return converted ? dc.DrawText(*converted, rect, format) : 0;
}

int DrawUtf8TextRect(platform::CCanvas& dc, std::string_view text, const platform::Rect& rect, unsigned format)
{
    platform::Rect copy = rect;
    return DrawUtf8TextRect(dc, text, copy, format);
}
