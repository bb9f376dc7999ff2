/*
 * Builds one set of pens, brushes, fonts and icons and hands out const references into it. The
 * Make functions fill the parts from constant tables, MakeSharedGdiObjects joins them for given
 * font families, and CreateSharedGdiObjects runs it once with the families from the profile. The
 * accessors all go through SharedObjects, which creates the set first, so they can be called in
 * any order. The shared set takes its font families at that first creation, so a later change of
 * the settings does not reach it.
 */
#include "model/SharedGdiObjects.h"

#include "model/ArrowIcons.h"
#include "platform/Profile.h"

#include <memory>
#include <mutex>

using platform::Brush;
using platform::Colour;
using platform::Font;
using platform::Pen;
using platform::PenStyle;

namespace {

using platform::kBlack;
using platform::kWhite;

// The row's position in kPens is the pen's index in SharedPenSet, so rows can be changed in place
// but not moved.
struct PenRow {
    int width;
    Colour colour;
};

// Index: width, colour.
constexpr PenRow kPens[kSharedPenCount] = {
    {1, {0, 0, 0}},       {1, {203, 203, 203}}, {1, {128, 128, 255}}, {1, {230, 230, 230}},
    {1, {185, 185, 255}}, {1, {237, 237, 237}}, {1, {61, 205, 88}},   {1, {237, 237, 237}},
    {1, {128, 255, 128}}, {1, {176, 255, 176}}, {2, {247, 247, 247}}, {2, {0, 0, 0}},
    {2, {159, 160, 164}}, {2, {230, 230, 230}}, {5, {159, 160, 164}}, {2, {176, 255, 176}},
    {2, {230, 230, 230}}, {2, {203, 203, 203}}, {2, {159, 160, 164}}, {2, {98, 100, 105}},
    {1, {237, 237, 237}}, {1, {247, 247, 247}}, {2, {220, 10, 10}},   {1, {220, 10, 10}},
};

// Index: colour; slot 2 stays empty (its entry is not used) and slot 15 is hatched.
constexpr Colour kBrushColours[kSharedBrushCount] = {
    {15, 15, 15},    {203, 203, 203}, {0, 0, 0},       {230, 230, 230}, {237, 237, 237}, {220, 220, 128},
    {196, 196, 128}, {61, 205, 88},   {128, 255, 128}, {176, 255, 176}, {210, 255, 210}, {237, 237, 237},
    {247, 247, 247}, {255, 0, 0},     {225, 0, 0},     {150, 150, 255}, {255, 255, 255}, {96, 96, 96},
};
// The table colour at this index, (150, 150, 255), colours the hatching instead of a solid fill.
constexpr std::size_t kHatchedBrushSlot = 15;

SharedPenSet MakePens()
{
    SharedPenSet pens;
    for (std::size_t i = 0; i < kSharedPenCount; ++i)
        pens.indexed[i] = Pen::Solid(kPens[i].width, kPens[i].colour);
    pens.nominalRange = Pen::Solid(1, {150, 180, 255});
    pens.nominalMarker = Pen::Solid(1, kWhite);
    pens.phasorDiscScreen = Pen::Solid(2, kWhite);
    pens.phasorDiscPrint = Pen::Solid(2, kBlack);
    pens.spare = Pen::Solid(1, {96, 96, 96});
    pens.phasorSpokesScreen = {PenStyle::Dot, 1, kWhite};
    pens.phasorSpokesPrint = {PenStyle::Dot, 2, kBlack};
    return pens;
}

SharedBrushSet MakeBrushes()
{
    SharedBrushSet brushes;
    for (std::size_t i = 0; i < kSharedBrushCount; ++i) {
        // The optional of this slot stays empty, and indexing the set with it would dereference
        // nothing, so a caller must choose its own brush for it.
        if (i == kUnsetBrushSlot)
            continue;
        brushes.slots[i] = i == kHatchedBrushSlot
                               ? Brush::Hatched(platform::HatchStyle::BackwardDiagonal, kBrushColours[i])
                               : Brush::Solid(kBrushColours[i]);
    }
    return brushes;
}

PageFontSet MakePageFonts(const FontFaces& faces)
{
    PageFontSet fonts;
    fonts.header = Font::Bold(faces.page, 20);
    fonts.headerLine = Font::Bold(faces.page, 16);
    fonts.title = Font::Bold(faces.page, 18);
    fonts.page = Font::Bold(faces.page, 14);
    fonts.second = Font::Bold(faces.page, 14);
    fonts.symbol = Font::Bold(faces.symbol, 15);
    fonts.small = Font::Bold(faces.page, 12);
    fonts.slanted = Font::Bold(faces.page, 14);
    // Escapement counts tenths of a degree, so 550 turns the text by 55 degrees.
    fonts.slanted.escapement = 550;
    fonts.slanted.quality = platform::FontQuality::Proof;
    return fonts;
}

// The flag guards the pointer below: it is written inside call_once and read only after a
// call_once on the same flag, so every thread sees a finished set without a lock. If the creation
// throws, the flag stays unset and the next call tries again.
std::once_flag g_createOnce;
std::unique_ptr<const SharedGdiObjects> g_objects;

} // namespace

// Any number outside 0 to 6, negative ones included, gives the slanted font of slot 7.
const Font& PageFontSet::Slot(int slot) const
{
    switch (slot) {
    case 0: return header;
    case 1: return headerLine;
    case 2: return title;
    case 3: return page;
    case 4: return second;
    case 5: return symbol;
    case 6: return small;
    default: return slanted;
    }
}

// The pointer refers to a member of this set, so it must not outlive the set; other resource
// numbers give null, which the caller has to test.
const platform::CBitmap* ArrowIconSet::Find(int resource) const
{
    switch (resource) {
    case kRight: return &right;
    case kUp: return &up;
    case kUpActive: return &upActive;
    case kRightActive: return &rightActive;
    default: return nullptr;
    }
}

FontFaces ReadFontFaces()
{
    FontFaces faces;
    if (const platform::CProfile* profile = platform::CProfile::Current()) {
        faces.page = profile->GetString("Settings", "PageFontFace", faces.page);
        faces.symbol = profile->GetString("Settings", "SymbolFontFace", faces.symbol);
    }
    return faces;
}

SharedGdiObjects MakeSharedGdiObjects(const FontFaces& faces)
{
    SharedGdiObjects objects;
    objects.pens = MakePens();
    objects.brushes = MakeBrushes();
    // Filled by position in the order bold16, bold50, bold13, so the struct's members and these
    // sizes must be reordered together.
    objects.fonts = {Font::Bold(faces.page, 16), Font::Bold(faces.page, 50), Font::Bold(faces.page, 13)};
    objects.pageFonts = MakePageFonts(faces);
    objects.arrows = MakeArrowIcons();
    objects.toggles = MakeToggleIcons();
    return objects;
}

// Threads that arrive during the first call wait until it has finished.
void CreateSharedGdiObjects()
{
    std::call_once(g_createOnce,
                   [] { g_objects = std::make_unique<const SharedGdiObjects>(MakeSharedGdiObjects(ReadFontFaces())); });
}

const SharedGdiObjects& SharedObjects()
{
    CreateSharedGdiObjects();
    return *g_objects;
}

const SharedPenSet& SharedPens() { return SharedObjects().pens; }
const SharedBrushSet& SharedBrushes() { return SharedObjects().brushes; }
const SharedFontSet& SharedFonts() { return SharedObjects().fonts; }
const PageFontSet& PageFonts() { return SharedObjects().pageFonts; }
