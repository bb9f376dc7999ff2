#pragma once
// The objects a canvas draws with: pens, brushes and fonts. They are plain values, made without a
// running GUI; a canvas turns them into its device's objects when they are selected.

#include "platform/CanvasTypes.h"

#include <QString>

namespace platform {

enum class PenStyle { Solid, Dash, Dot, DashDot, DashDotDot, Null };

struct Pen {
    PenStyle style = PenStyle::Solid;
    int width = 1; // in logical units; 0 draws one device pixel wide
    Colour colour = kBlack;

    static Pen Solid(int width, Colour colour) { return {PenStyle::Solid, width, colour}; }
    static Pen Null() { return {PenStyle::Null, 0, kBlack}; }
    bool IsNull() const { return style == PenStyle::Null; }
    // The style actually drawn: a dashed or dotted pen wider than one unit draws solid.
    PenStyle EffectiveStyle() const { return width > 1 && style != PenStyle::Null ? PenStyle::Solid : style; }
    friend bool operator==(const Pen&, const Pen&) = default;
};

enum class BrushStyle { Solid, Hatched, Null };

// Hatches of 8 x 8 pixels: BackwardDiagonal is the 45-degree upward hatch ("/").
enum class HatchStyle { Horizontal, Vertical, ForwardDiagonal, BackwardDiagonal, Cross, DiagonalCross };

struct Brush {
    BrushStyle style = BrushStyle::Solid;
    Colour colour = kWhite;
    HatchStyle hatch = HatchStyle::Horizontal;

    static Brush Solid(Colour colour) { return {BrushStyle::Solid, colour, HatchStyle::Horizontal}; }
    static Brush Hatched(HatchStyle hatch, Colour colour) { return {BrushStyle::Hatched, colour, hatch}; }
    static Brush Null() { return {BrushStyle::Null, kBlack, HatchStyle::Horizontal}; }
    bool IsNull() const { return style == BrushStyle::Null; }
    friend bool operator==(const Brush&, const Brush&) = default;
};

enum class FontQuality { Default, Draft, Proof, NonAntialiased, Antialiased };

// A font by its description. A positive height is the height of the character cell (ascent plus
// descent), a negative one the height of the characters alone, 0 a default size; all in logical
// units. Weight 0 is the normal weight, 700 bold. The escapement turns the text counter-clockwise
// in tenths of a degree about its reference point.
struct Font {
    QString face;
    int height = 0;
    int weight = 0;
    bool italic = false;
    bool underline = false;
    int escapement = 0;
    FontQuality quality = FontQuality::Default;

    static Font Bold(const QString& face, int height) { return {face, height, 700}; }
    friend bool operator==(const Font&, const Font&) = default;
};

// Text cell of the font in logical units.
struct TextMetrics {
    int height = 0; // ascent + descent
    int ascent = 0;
    int descent = 0;
    int averageCharWidth = 0;
};

} // namespace platform
