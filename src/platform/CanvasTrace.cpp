/*
 * Builds one line of text from the values streamed into it. The operators and the Text and Hex
 * methods append through Word, which sets a space before each item, and return the line so that
 * calls chain. Names and drawn text pass through Quoted first, which keeps their own spaces and
 * quotes apart from the separators. Pens, brushes and fonts write only the parts that apply, so
 * their word count varies.
 */
#include "platform/CanvasTrace.h"

#include <QByteArray>
#include <QString>

#include <cstdio>

namespace platform {
namespace {

std::string_view PenStyleName(PenStyle style)
{
    switch (style) {
    case PenStyle::Solid: return "solid";
    case PenStyle::Dash: return "dash";
    case PenStyle::Dot: return "dot";
    case PenStyle::DashDot: return "dashdot";
    case PenStyle::DashDotDot: return "dashdotdot";
    case PenStyle::Null: return "null";
    }
    // Reached only by a value outside the enumerators.
    return "?";
}

std::string_view HatchName(HatchStyle hatch)
{
    switch (hatch) {
    case HatchStyle::Horizontal: return "horizontal";
    case HatchStyle::Vertical: return "vertical";
    case HatchStyle::ForwardDiagonal: return "fdiagonal";
    case HatchStyle::BackwardDiagonal: return "bdiagonal";
    case HatchStyle::Cross: return "cross";
    case HatchStyle::DiagonalCross: return "diagcross";
    }
    return "?";
}

// Expects UTF-8 and leaves bytes from 0x80 up as they are, so accented letters stay readable.
// Quotes and backslashes get a backslash, and control bytes become hex: a tab is written \x09, a
// line feed \x0A, which keeps the result on one line.
std::string Quoted(const QByteArray& utf8)
{
    std::string out = "\"";
    for (const char ch : utf8) {
        // Where char is signed, a UTF-8 byte such as 0xC3 is negative and would pass the test for
        // control bytes below without this cast.
        const auto byte = static_cast<unsigned char>(ch);
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += ch;
        } else if (byte < 0x20 || byte == 0x7F) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\x%02X", byte);
            out += buffer;
        } else {
            out += ch;
        }
    }
    out += '"';
    return out;
}

} // namespace

void CTraceLine::Word(std::string_view word)
{
    m_text += ' ';
    m_text += word;
}

CTraceLine& CTraceLine::operator<<(int value)
{
    Word(std::to_string(value));
    return *this;
}

CTraceLine& CTraceLine::operator<<(std::string_view word)
{
    Word(word);
    return *this;
}

CTraceLine& CTraceLine::operator<<(Point p) { return *this << p.x << p.y; }

CTraceLine& CTraceLine::operator<<(Size s) { return *this << s.cx << s.cy; }

CTraceLine& CTraceLine::operator<<(const Rect& r) { return *this << r.left << r.top << r.right << r.bottom; }

CTraceLine& CTraceLine::operator<<(Colour c)
{
    // Joined by commas into a single word, so red reads 255,0,0, while a Point or Size takes two
    // words.
    Word(std::to_string(c.r) + ',' + std::to_string(c.g) + ',' + std::to_string(c.b));
    return *this;
}

CTraceLine& CTraceLine::operator<<(const Pen& pen)
{
    *this << PenStyleName(pen.style);
    // A null pen is written as its style name alone, without width or colour.
    if (!pen.IsNull())
        *this << pen.width << pen.colour;
    return *this;
}

CTraceLine& CTraceLine::operator<<(const Brush& brush)
{
    switch (brush.style) {
    case BrushStyle::Solid: return *this << "solid" << brush.colour;
    case BrushStyle::Hatched: return *this << "hatch" << HatchName(brush.hatch) << brush.colour;
    case BrushStyle::Null: return *this << "null";
    }
    return *this;
}

CTraceLine& CTraceLine::operator<<(const Font& font)
{
    Word(Quoted(font.face.toUtf8()));
    *this << font.height << font.weight;
    // From here on a word appears only for a setting that is switched on or not zero, so a plain
    // font ends after its weight.
    if (font.italic)
        *this << "italic";
    if (font.underline)
        *this << "underline";
    if (font.escapement != 0)
        *this << "escapement" << font.escapement;
    if (font.quality == FontQuality::Proof)
        *this << "proof";
    return *this;
}

CTraceLine& CTraceLine::operator<<(const CBitmap& bitmap)
{
    // An unnamed bitmap gives the bare word, while one really named bitmap appears in quotes, so
    // the two stay distinct.
    Word(bitmap.Name().isEmpty() ? std::string("bitmap") : Quoted(bitmap.Name().toUtf8()));
    return *this << bitmap.GetSize();
}

CTraceLine& CTraceLine::operator<<(std::span<const Point> points)
{
    // Each point is one word, such as 3,4, and an empty span adds nothing.
    for (const Point& p : points)
        Word(std::to_string(p.x) + ',' + std::to_string(p.y));
    return *this;
}

CTraceLine& CTraceLine::operator<<(const CCanvasPath& path)
{
    for (const CCanvasPath::Figure& figure : path.Figures()) {
        std::string points;
        for (const Point& p : figure.points)
            points += (points.empty() ? "" : " ") + std::to_string(p.x) + ',' + std::to_string(p.y);
        // A closed figure from 0,0 to 10,0 reads [0,0 10,0] closed; the brackets show where one
        // figure ends and the next begins.
        Word('[' + points + ']');
        Word(figure.closed ? "closed" : "open");
    }
    return *this;
}

CTraceLine& CTraceLine::Text(std::u16string_view text)
{
    // The view is copied because the Qt conversion takes a std::u16string.
    Word(Quoted(QString::fromStdU16String(std::u16string(text)).toUtf8()));
    return *this;
}

CTraceLine& CTraceLine::Hex(unsigned value)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%X", value);
    Word(buffer);
    return *this;
}

} // namespace platform
