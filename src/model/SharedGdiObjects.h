#pragma once
// The pens, brushes and fonts that every group page, chart, display item and special page draws
// with, made once for the whole program and never changed afterwards, together with the main
// window's page fonts and the arrow icons of the special pages. They are plain descriptions: the
// canvas that draws turns them into its device's objects, so making them needs no running GUI.
//
// The font family "Arial Unicode" that the pages name does not exist here; the family is the
// setting "Settings"/"PageFontFace", by default "Liberation Sans", whose metrics match it. The
// setting "Settings"/"SymbolFontFace" names the symbol font, by default "Symbol".

#include "platform/Bitmap.h"
#include "platform/DrawingObjects.h"

#include <QString>

#include <array>
#include <cstddef>
#include <optional>


inline constexpr std::size_t kSharedPenCount = 24;
inline constexpr std::size_t kSharedBrushCount = 18;

struct SharedPenSet {
    std::array<platform::Pen, kSharedPenCount> indexed;
    platform::Pen nominalRange;       // 1 px (150, 180, 255)
    platform::Pen nominalMarker;      // 1 px white
    platform::Pen phasorDiscScreen;   // 2 px white
    platform::Pen phasorDiscPrint;    // 2 px black
    platform::Pen spare;              // 1 px (96, 96, 96)
    platform::Pen phasorSpokesScreen; // dotted 1 px white
    platform::Pen phasorSpokesPrint;  // dotted 2 px black (so drawn solid)

    const platform::Pen& operator[](std::size_t index) const { return indexed.at(index); }
};

// Slot 2 is never given a brush; the measurement bars that name it choose their own fill.
inline constexpr std::size_t kUnsetBrushSlot = 2;

struct SharedBrushSet {
    std::array<std::optional<platform::Brush>, kSharedBrushCount> slots;

    // The brush of a slot that has one (every slot but kUnsetBrushSlot).
    const platform::Brush& operator[](std::size_t index) const { return *slots.at(index); }
};

struct SharedFontSet {
    platform::Font bold16; // section bars, the note, chart titles, special pages
    platform::Font bold50; // special pages
    platform::Font bold13; // chart labels and values
};

// The main window's fonts that page drawing selects, in the window's slot order.
struct PageFontSet {
    platform::Font header;     // slot 0, 20
    platform::Font headerLine; // slot 1, 16
    platform::Font title;      // slot 2, 18
    platform::Font page;       // slot 3, 14: item rows and the view's editors
    platform::Font second;     // slot 4, 14
    platform::Font symbol;     // slot 5, 15, the symbol face
    platform::Font small;      // slot 6, 12
    platform::Font slanted;    // slot 7, 14 at 55 degrees, proof quality

    const platform::Font& Slot(int slot) const;
};

// The arrow markers of the special pages, by their resource numbers.
struct ArrowIconSet {
    static constexpr int kRight = 188;
    static constexpr int kUp = 189;
    static constexpr int kUpActive = 203;
    static constexpr int kRightActive = 204;

    platform::CBitmap right, up, upActive, rightActive;

    // The icon of a resource number, or none.
    const platform::CBitmap* Find(int resource) const;
};

// The switch pictures of a two-choice item's value: resource 242 for its second choice (on),
// 243 for its first (off).
struct ToggleIconSet {
    static constexpr int kOn = 242;
    static constexpr int kOff = 243;

    platform::CBitmap on, off;
};

struct SharedGdiObjects {
    SharedPenSet pens;
    SharedBrushSet brushes;
    SharedFontSet fonts;
    PageFontSet pageFonts;
    ArrowIconSet arrows;
    ToggleIconSet toggles;
};

struct FontFaces {
    QString page = QStringLiteral("Liberation Sans");
    QString symbol = QStringLiteral("Symbol");
};

// The families from the profile's "Settings" section (the defaults without a profile).
FontFaces ReadFontFaces();
// The whole set with the given families.
SharedGdiObjects MakeSharedGdiObjects(const FontFaces& faces);

// Makes the program's set from the settings; does nothing when it exists. The device model's
// construction calls it; the accessors below call it too, so no caller finds the set missing.
void CreateSharedGdiObjects();
const SharedGdiObjects& SharedObjects();
const SharedPenSet& SharedPens();
const SharedBrushSet& SharedBrushes();
const SharedFontSet& SharedFonts();
const PageFontSet& PageFonts();
