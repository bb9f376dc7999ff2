#pragma once
// The text form of one canvas call, as a recording canvas lists it: the call's name and its
// arguments separated by blanks, coordinates as plain numbers, colours as "r,g,b", texts quoted
// (a quote, a backslash and control characters escaped, the rest as UTF-8). Small golden lists of
// such lines are what drawing tests compare.

#include "platform/Bitmap.h"
#include "platform/CanvasPath.h"
#include "platform/DrawingObjects.h"

#include <span>
#include <string>
#include <string_view>

namespace platform {

class CTraceLine {
public:
    explicit CTraceLine(std::string_view name) : m_text(name) {}

    CTraceLine& operator<<(int value);
    CTraceLine& operator<<(std::string_view word);
    CTraceLine& operator<<(Point p);
    CTraceLine& operator<<(Size s);
    CTraceLine& operator<<(const Rect& r);
    CTraceLine& operator<<(Colour c);
    CTraceLine& operator<<(const Pen& pen);
    CTraceLine& operator<<(const Brush& brush);
    CTraceLine& operator<<(const Font& font);
    CTraceLine& operator<<(const CBitmap& bitmap);
    CTraceLine& operator<<(std::span<const Point> points);
    CTraceLine& operator<<(const CCanvasPath& path);
    CTraceLine& Text(std::u16string_view text);
    CTraceLine& Hex(unsigned value);

    const std::string& Str() const { return m_text; }

private:
    void Word(std::string_view word);
    std::string m_text;
};

} // namespace platform
