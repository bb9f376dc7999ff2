#pragma once
// Where DrawText puts its lines: line breaks and word breaks, the "&" prefix, tab stops, the end
// ellipsis and the alignment in the rectangle, measured with the canvas's own metrics.

#include "platform/CanvasTypes.h"
#include "platform/DrawingObjects.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct TextLayoutLine {
    Point origin; // top left of the line's cell
    std::u16string text;
    int width = 0;
    int underline = -1; // index of the character a prefix underlines, or -1
};

struct TextLayoutResult {
    std::vector<TextLayoutLine> lines;
    Rect bounds;    // the rectangle fitted to the text (kCalcRect)
    int height = 0; // what DrawText returns
};

class CTextLayout {
public:
    using WidthOf = std::function<int(std::u16string_view)>;

    CTextLayout(const TextMetrics& metrics, WidthOf widthOf);
    TextLayoutResult Lay(std::u16string_view text, const Rect& rect, unsigned format) const;

    // The text without its prefix marks ("&&" is one "&"), and the index of the character the
    // first mark underlines (-1 when none).
    static std::u16string StripPrefix(std::u16string_view text, int& underline);

private:
    std::u16string ExpandTabs(std::u16string_view text) const;
    void WrapInto(std::vector<TextLayoutLine>& out, std::u16string_view text, int underline, int width) const;
    std::u16string WithEllipsis(std::u16string_view text, int width) const;

    TextMetrics m_metrics;
    WidthOf m_widthOf;
};

} // namespace platform
