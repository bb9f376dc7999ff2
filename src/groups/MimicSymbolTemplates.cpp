// The 21 symbol templates of the mimic palette, in their fixed order. Each ends with the end
// record; the first record is the symbol's main element. A glyph code of 0 makes the element an
// object part whose state glyphs are the next three codes.
#include "groups/MimicSymbolLibrary.h"

namespace {

// BuildElement sets `required` for R and leaves it false for O. The main element is required
// whatever its role says.
constexpr uint32_t R = kMimicRoleRequired;
constexpr uint32_t O = kMimicRoleOptional;
// The role alone ends a template. With its code of 0 this record would otherwise be built as an
// object part on top of the main element.
constexpr MimicSymbolTemplate kEnd{kMimicRoleEnd, 0, 0, 0, {0, 0, 0}, 0};

// Three object parts: the main element and those at dy 12 and -8. Offsets may repeat, as at 0, -8,
// where an object part and glyph 151 meet.
constexpr MimicSymbolTemplate kSymbol1[] = {
    {R, 0, 0, 0, {147, 149, 63}, 0},
    {R, 0, 12, 0, {32, 144, 63}, 0},
    {R, 0, -8, 0, {32, 144, 63}, 0},
    {R, -6, -8, 150, {0, 0, 0}, 0},
    {R, 0, -8, 151, {0, 0, 0}, 0},
    {R, -6, 0, 148, {0, 0, 0}, 0},
    {R, 0, -5, 142, {0, 0, 0}, 0},
    {R, 0, 8, 143, {0, 0, 0}, 0},
    {R, -6, -9, 158, {0, 0, 0}, 0},
    {R, 0, -9, 159, {0, 0, 0}, 0},
    {R, -6, 8, 160, {0, 0, 0}, 0},
    {R, 0, 8, 161, {0, 0, 0}, 0},
    {O, 0, -12, 144, {0, 0, 0}, 0},
    {O, 0, 16, 144, {0, 0, 0}, 0},
    kEnd,
};
// The parts shared with kSymbol1 sit 5 further right, so -6 becomes -1 and 0 becomes 5. Glyph 120
// takes the place of 150, 151 and 148.
constexpr MimicSymbolTemplate kSymbol2[] = {
    {R, 0, 0, 0, {179, 162, 63}, 0},
    {R, 5, 12, 0, {32, 144, 63}, 0},
    {R, 5, -8, 0, {32, 144, 63}, 0},
    {R, 3, -5, 120, {0, 0, 0}, 0},
    {R, 5, -5, 142, {0, 0, 0}, 0},
    {R, 5, 8, 143, {0, 0, 0}, 0},
    {R, -1, -9, 158, {0, 0, 0}, 0},
    {R, 5, -9, 159, {0, 0, 0}, 0},
    {R, -1, 8, 160, {0, 0, 0}, 0},
    {R, 5, 8, 161, {0, 0, 0}, 0},
    {O, 5, -12, 144, {0, 0, 0}, 0},
    {O, 5, 16, 144, {0, 0, 0}, 0},
    kEnd,
};
// Two object parts, the second 13 below the main element. Both begin with glyph 32, which
// therefore decides whether the palette offers the symbol.
constexpr MimicSymbolTemplate kSymbol3[] = {
    {R, 0, 0, 0, {32, 144, 63}, 0},
    {R, 0, 13, 0, {32, 144, 63}, 0},
    {R, 0, 3, 142, {0, 0, 0}, 0},
    {R, 0, 8, 142, {0, 0, 0}, 0},
    {R, -6, -1, 158, {0, 0, 0}, 0},
    {R, 0, -1, 159, {0, 0, 0}, 0},
    {R, -6, 9, 160, {0, 0, 0}, 0},
    {R, 0, 9, 161, {0, 0, 0}, 0},
    {O, 0, -4, 144, {0, 0, 0}, 0},
    {O, 0, 17, 144, {0, 0, 0}, 0},
    kEnd,
};
// The main element and first three glyphs of kSymbol1, without its further object parts.
constexpr MimicSymbolTemplate kSymbol4[] = {
    {R, 0, 0, 0, {147, 149, 63}, 0},
    {R, -6, -8, 150, {0, 0, 0}, 0},
    {R, 0, -8, 151, {0, 0, 0}, 0},
    {R, -6, 0, 148, {0, 0, 0}, 0},
    {O, 0, -4, 143, {0, 0, 0}, 0},
    {O, 0, 8, 144, {0, 0, 0}, 0},
    kEnd,
};
// Main element and glyph 120 as in kSymbol2; the optional glyphs lie 5 to the right of those in
// kSymbol4.
constexpr MimicSymbolTemplate kSymbol5[] = {
    {R, 0, 0, 0, {179, 162, 63}, 0},
    {R, 3, -5, 120, {0, 0, 0}, 0},
    {O, 5, -4, 143, {0, 0, 0}, 0},
    {O, 5, 8, 144, {0, 0, 0}, 0},
    kEnd,
};
// The optional glyphs use the same code above and below, at dy -4 and 8.
constexpr MimicSymbolTemplate kSymbol6[] = {
    {R, 0, 0, 0, {146, 139, 63}, 0},
    {R, -2, -1, 134, {0, 0, 0}, 0},
    {O, 0, -4, 144, {0, 0, 0}, 0},
    {O, 0, 8, 144, {0, 0, 0}, 0},
    kEnd,
};
// Follows kSymbol6 with its parts moved 5 to the right: -2 becomes 3 and 0 becomes 5.
constexpr MimicSymbolTemplate kSymbol7[] = {
    {R, 0, 0, 0, {179, 162, 63}, 0},
    {R, 3, -1, 134, {0, 0, 0}, 0},
    {O, 5, -4, 144, {0, 0, 0}, 0},
    {O, 5, 8, 144, {0, 0, 0}, 0},
    kEnd,
};
// The optional glyphs lie to the left and right here, at dx -3 and 6, on one height.
constexpr MimicSymbolTemplate kSymbol8[] = {
    {R, 0, 0, 0, {156, 157, 63}, 0},
    {R, 0, 8, 138, {0, 0, 0}, 0},
    {O, -3, 7, 136, {0, 0, 0}, 0},
    {O, 6, 7, 136, {0, 0, 0}, 0},
    kEnd,
};
// The side glyphs have the dx of kSymbol8 but stand at dy 0 instead of 7.
constexpr MimicSymbolTemplate kSymbol9[] = {
    {R, 0, 0, 0, {180, 133, 63}, 0},
    {R, 0, -1, 144, {0, 0, 0}, 0},
    {O, -3, 0, 136, {0, 0, 0}, 0},
    {O, 6, 0, 136, {0, 0, 0}, 0},
    kEnd,
};
// A main element alone: HasParts is false and the palette centres just its own cell.
constexpr MimicSymbolTemplate kSymbol10[] = {
    {R, 0, 0, 0, {152, 153, 63}, 0},
    kEnd,
};
// No parts either; glyph 154 decides the availability.
constexpr MimicSymbolTemplate kSymbol11[] = {
    {R, 0, 0, 0, {154, 155, 63}, 0},
    kEnd,
};
// No parts either; glyph 170 decides the availability.
constexpr MimicSymbolTemplate kSymbol12[] = {
    {R, 0, 0, 0, {170, 169, 63}, 0},
    kEnd,
};
// The main element has a code, so this is no object part and its zero states make it available
// with any character table. All 16 parts are plain glyphs.
constexpr MimicSymbolTemplate kSymbol13[] = {
    {R, 0, 0, 133, {0, 0, 0}, 0},
    {R, 6, 1, 138, {0, 0, 0}, 0},
    {R, 7, 2, 138, {0, 0, 0}, 0},
    {R, 8, 3, 145, {0, 0, 0}, 0},
    {R, -5, 0, 134, {0, 0, 0}, 0},
    {R, -6, 1, 138, {0, 0, 0}, 0},
    {R, -7, 2, 138, {0, 0, 0}, 0},
    {R, -8, 3, 145, {0, 0, 0}, 0},
    {R, 0, -3, 144, {0, 0, 0}, 0},
    {R, -2, 2, 158, {0, 0, 0}, 0},
    {R, -9, 2, 158, {0, 0, 0}, 0},
    {R, 3, 2, 159, {0, 0, 0}, 0},
    {R, -4, 2, 159, {0, 0, 0}, 0},
    {R, 3, 0, 161, {0, 0, 0}, 0},
    {R, -4, 0, 161, {0, 0, 0}, 0},
    {R, -2, 0, 160, {0, 0, 0}, 0},
    {R, -9, 0, 160, {0, 0, 0}, 0},
    kEnd,
};
// An object part again, with six required glyphs; the four of code 135 form two columns, 5 apart,
// and two rows, 4 apart.
constexpr MimicSymbolTemplate kSymbol14[] = {
    {R, 0, 0, 0, {32, 179, 63}, 0},
    {R, -1, 2, 135, {0, 0, 0}, 0},
    {R, -1, 6, 135, {0, 0, 0}, 0},
    {R, 4, 2, 135, {0, 0, 0}, 0},
    {R, 4, 6, 135, {0, 0, 0}, 0},
    {R, 3, -2, 142, {0, 0, 0}, 0},
    {R, 3, 6, 142, {0, 0, 0}, 0},
    kEnd,
};
// Object part with glyph pairs at dy 0 and 7 and at dy -4 and 7, all required.
constexpr MimicSymbolTemplate kSymbol15[] = {
    {R, 0, 0, 0, {162, 139, 63}, 0},
    {R, -2, 0, 136, {0, 0, 0}, 0},
    {R, -2, 7, 136, {0, 0, 0}, 0},
    {R, -1, -4, 142, {0, 0, 0}, 0},
    {R, -1, 7, 142, {0, 0, 0}, 0},
    kEnd,
};
// Glyphs only, so always available; the one optional part stands above the main element.
constexpr MimicSymbolTemplate kSymbol16[] = {
    {R, 0, 0, 133, {0, 0, 0}, 0},
    {R, 0, 2, 134, {0, 0, 0}, 0},
    {R, 1, 4, 136, {0, 0, 0}, 0},
    {R, -1, 0, 138, {0, 0, 0}, 0},
    {O, 2, -3, 144, {0, 0, 0}, 0},
    kEnd,
};
// Each required glyph is 2 right and 1 down from the one before.
constexpr MimicSymbolTemplate kSymbol17[] = {
    {R, 0, 0, 140, {0, 0, 0}, 0},
    {R, 2, 1, 142, {0, 0, 0}, 0},
    {R, 4, 2, 144, {0, 0, 0}, 0},
    {O, -3, 3, 136, {0, 0, 0}, 0},
    kEnd,
};
// The main element is the left one of two equal glyphs, 5 apart.
constexpr MimicSymbolTemplate kSymbol18[] = {
    {R, 0, 0, 135, {0, 0, 0}, 0},
    {R, 5, 0, 135, {0, 0, 0}, 0},
    {R, 3, 2, 136, {0, 0, 0}, 0},
    {R, 1, 3, 137, {0, 0, 0}, 0},
    {R, 6, 3, 137, {0, 0, 0}, 0},
    {R, 0, 4, 138, {0, 0, 0}, 0},
    {R, 8, 4, 138, {0, 0, 0}, 0},
    {R, 4, -4, 142, {0, 0, 0}, 0},
    {R, 4, 2, 142, {0, 0, 0}, 0},
    kEnd,
};
// The main element is at the left edge and offsets run to 10 on the right, which is why the
// palette centres the extent and not the main element.
constexpr MimicSymbolTemplate kSymbol19[] = {
    {R, 0, 0, 144, {0, 0, 0}, 0},
    {R, 10, 0, 144, {0, 0, 0}, 0},
    {R, 1, -2, 145, {0, 0, 0}, 0},
    {R, 9, -2, 145, {0, 0, 0}, 0},
    {R, 1, 3, 145, {0, 0, 0}, 0},
    {R, 9, 3, 145, {0, 0, 0}, 0},
    {R, 2, -3, 137, {0, 0, 0}, 0},
    {R, 7, -3, 137, {0, 0, 0}, 0},
    {R, 2, 5, 137, {0, 0, 0}, 0},
    {R, 7, 5, 137, {0, 0, 0}, 0},
    {R, 4, -4, 136, {0, 0, 0}, 0},
    {R, 4, 6, 136, {0, 0, 0}, 0},
    kEnd,
};
// The reverse case: no dx is above 0, and the parts reach 12 to the left.
constexpr MimicSymbolTemplate kSymbol20[] = {
    {R, 0, 0, 137, {0, 0, 0}, 0},
    {R, 0, 12, 137, {0, 0, 0}, 0},
    {R, -10, 12, 137, {0, 0, 0}, 0},
    {R, -10, 0, 137, {0, 0, 0}, 0},
    {R, 0, 6, 135, {0, 0, 0}, 0},
    {R, -12, 6, 135, {0, 0, 0}, 0},
    {R, -3, -1, 40, {0, 0, 0}, 0},
    {R, -8, -1, 41, {0, 0, 0}, 0},
    {R, -8, 5, 41, {0, 0, 0}, 0},
    {R, -3, 5, 40, {0, 0, 0}, 0},
    kEnd,
};
// The longest template, 25 parts after the main element, within the 32 of CMimicObject::kMaxParts.
// Its largest offset, 27, also fits the int8_t that BuildElement uses for object parts.
constexpr MimicSymbolTemplate kSymbol21[] = {
    {R, 0, 0, 160, {0, 0, 0}, 0},
    {R, 6, 10, 158, {0, 0, 0}, 0},
    {R, 12, 10, 158, {0, 0, 0}, 0},
    {R, 18, 10, 158, {0, 0, 0}, 0},
    {R, 24, 10, 159, {0, 0, 0}, 0},
    {R, 18, 10, 159, {0, 0, 0}, 0},
    {R, 12, 10, 159, {0, 0, 0}, 0},
    {R, 6, 10, 159, {0, 0, 0}, 0},
    {R, 6, 0, 160, {0, 0, 0}, 0},
    {R, 12, 0, 160, {0, 0, 0}, 0},
    {R, 18, 0, 160, {0, 0, 0}, 0},
    {R, 24, 0, 161, {0, 0, 0}, 0},
    {R, 18, 0, 161, {0, 0, 0}, 0},
    {R, 12, 0, 161, {0, 0, 0}, 0},
    {R, 6, 0, 161, {0, 0, 0}, 0},
    {R, 15, 0, 143, {0, 0, 0}, 0},
    {R, 15, 14, 143, {0, 0, 0}, 0},
    {R, 27, 2, 145, {0, 0, 0}, 0},
    {R, 21, 2, 145, {0, 0, 0}, 0},
    {R, 9, 2, 145, {0, 0, 0}, 0},
    {R, 27, 14, 145, {0, 0, 0}, 0},
    {R, 21, 14, 145, {0, 0, 0}, 0},
    {R, 9, 14, 145, {0, 0, 0}, 0},
    {R, 0, 10, 158, {0, 0, 0}, 0},
    {R, 3, 14, 145, {0, 0, 0}, 0},
    {R, 3, 2, 145, {0, 0, 0}, 0},
    kEnd,
};

} // namespace

// Counts from 0, so 0 gives kSymbol1 and 20 gives kSymbol21. The span points at static tables and
// stays valid after the call.
std::span<const MimicSymbolTemplate> MimicSymbolTemplateRecords(int symbol)
{
    // The position here is the symbol number used for the library's array, its flags and the
    // selection; reordering entries renumbers the symbols. The number of entries has to match
    // kMimicSymbolCount, which the range check relies on.
    static constexpr std::span<const MimicSymbolTemplate> kTemplates[] = {
        kSymbol1,
        kSymbol2,
        kSymbol3,
        kSymbol4,
        kSymbol5,
        kSymbol6,
        kSymbol7,
        kSymbol8,
        kSymbol9,
        kSymbol10,
        kSymbol11,
        kSymbol12,
        kSymbol13,
        kSymbol14,
        kSymbol15,
        kSymbol16,
        kSymbol17,
        kSymbol18,
        kSymbol19,
        kSymbol20,
        kSymbol21,
    };
    // BuildSymbol accepts the empty span and returns a symbol without parts.
    if (symbol < 0 || symbol >= kMimicSymbolCount)
        return {};
    return kTemplates[symbol];
}
