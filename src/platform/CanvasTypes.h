#pragma once
// The plain values of drawing: points, sizes, rectangles and colours. A rectangle names its four
// edges; shapes drawn from it leave out the right and the bottom edge, as the pages expect.

#include <cstdint>
#include <ostream>

namespace platform {

struct Point {
    int x = 0;
    int y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    int cx = 0;
    int cy = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    // Strictly inside on the right and bottom, as a pixel of the rectangle is.
    bool Contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    Rect Offset(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
    Rect Inflate(int dx, int dy) const { return {left - dx, top - dy, right + dx, bottom + dy}; }
    Rect Normalized() const;
    friend bool operator==(const Rect&, const Rect&) = default;
};

inline Rect Rect::Normalized() const
{
    Rect r = *this;
    if (r.left > r.right) {
        r.left = right;
        r.right = left;
    }
    if (r.top > r.bottom) {
        r.top = bottom;
        r.bottom = top;
    }
    return r;
}

// An opaque RGB colour. The relay's texts and some pages give colours as 32-bit values with red
// in the low byte (0x00BBGGRR); FromColorRef and ToColorRef cross that form.
struct Colour {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;

    static constexpr Colour FromColorRef(uint32_t value)
    {
        return {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>((value >> 8) & 0xFF),
                static_cast<uint8_t>((value >> 16) & 0xFF)};
    }
    constexpr uint32_t ToColorRef() const
    {
        return static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b) << 16;
    }
    friend bool operator==(const Colour&, const Colour&) = default;
};

inline constexpr Colour kBlack{0, 0, 0};
inline constexpr Colour kWhite{255, 255, 255};

// Readable values in test reports and logs.
inline std::ostream& operator<<(std::ostream& os, Point p) { return os << '(' << p.x << ", " << p.y << ')'; }
inline std::ostream& operator<<(std::ostream& os, Size s) { return os << s.cx << 'x' << s.cy; }
inline std::ostream& operator<<(std::ostream& os, const Rect& r)
{
    return os << '(' << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ')';
}
inline std::ostream& operator<<(std::ostream& os, Colour c)
{
    return os << "rgb(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ')';
}

} // namespace platform
