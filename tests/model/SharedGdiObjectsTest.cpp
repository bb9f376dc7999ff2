// The shared drawing objects: made once, from the font settings, and left alone afterwards.

#include "model/SharedGdiObjects.h"
#include "platform/Profile.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// A profile of the test's own for the program-wide profile, put back afterwards.
class ProfileScope {
public:
    explicit ProfileScope(const QString& path)
        : m_profile(CProfile::FromFile(path))
        , m_saved(CProfile::Current())
    {
        CProfile::SetCurrent(m_profile.get());
    }
    ~ProfileScope() { CProfile::SetCurrent(m_saved); }
    CProfile& Profile() { return *m_profile; }

private:
    std::unique_ptr<CProfile> m_profile;
    CProfile* m_saved;
};

} // namespace

TEST(SharedGdiObjects, FontFamiliesComeFromTheSettings)
{
    TempFolder tmp;
    ProfileScope scope(tmp.File("zolt.ini"));
    EXPECT_EQ(ReadFontFaces().page, "Liberation Sans");
    EXPECT_EQ(ReadFontFaces().symbol, "Symbol");
    scope.Profile().WriteString("Settings", "PageFontFace", "DejaVu Sans");
    scope.Profile().WriteString("Settings", "SymbolFontFace", "Standard Symbols PS");
    const SharedGdiObjects set = MakeSharedGdiObjects(ReadFontFaces());
    EXPECT_EQ(set.fonts.bold16, Font::Bold("DejaVu Sans", 16));
    EXPECT_EQ(set.pageFonts.page, Font::Bold("DejaVu Sans", 14));
    EXPECT_EQ(set.pageFonts.symbol, Font::Bold("Standard Symbols PS", 15));
}

// A second device model (a document opened later) finds the set as the first one left it, even
// when the settings changed in between.
TEST(SharedGdiObjects, AreMadeOnceAndNotAgain)
{
    CreateSharedGdiObjects();
    const SharedGdiObjects* first = &SharedObjects();
    const Font face = SharedFonts().bold16;
    TempFolder tmp;
    ProfileScope scope(tmp.File("zolt.ini"));
    scope.Profile().WriteString("Settings", "PageFontFace", "Another Face");
    CreateSharedGdiObjects();
    EXPECT_EQ(&SharedObjects(), first);
    EXPECT_EQ(SharedFonts().bold16, face);
}

TEST(SharedGdiObjects, SetHoldsThePensBrushesAndFontsThePagesAddress)
{
    const SharedGdiObjects set = MakeSharedGdiObjects(FontFaces{});
    // 24 by index and 7 by role, 31 in all; the printed phasor spokes are dotted but wide.
    EXPECT_EQ(set.pens.indexed.size() + 7, 31u);
    EXPECT_EQ(set.pens[11], Pen::Solid(2, kBlack));
    EXPECT_EQ(set.pens[14], Pen::Solid(5, (Colour{159, 160, 164})));
    EXPECT_EQ(set.pens.phasorSpokesScreen.EffectiveStyle(), PenStyle::Dot);
    EXPECT_EQ(set.pens.phasorSpokesPrint.EffectiveStyle(), PenStyle::Solid);
    // Slot 2 is never given a brush; slot 15 is the hatch of the over-nominal bars.
    EXPECT_FALSE(set.brushes.slots[kUnsetBrushSlot].has_value());
    EXPECT_EQ(set.brushes[15], Brush::Hatched(HatchStyle::BackwardDiagonal, (Colour{150, 150, 255})));
    EXPECT_EQ(set.brushes[17], Brush::Solid((Colour{96, 96, 96})));
    EXPECT_EQ(set.fonts.bold50.height, 50);
    EXPECT_EQ(set.fonts.bold13.weight, 700);
    // The window's fonts by slot: 20, 16, 18, 14, 14, 15 (symbol), 12, 14 at 55 degrees.
    const int heights[] = {20, 16, 18, 14, 14, 15, 12, 14};
    for (int slot = 0; slot < 8; ++slot)
        EXPECT_EQ(set.pageFonts.Slot(slot).height, heights[slot]) << slot;
    EXPECT_EQ(set.pageFonts.Slot(5).face, "Symbol");
    EXPECT_EQ(set.pageFonts.slanted.escapement, 550);
    EXPECT_EQ(set.pageFonts.slanted.quality, FontQuality::Proof);
    EXPECT_EQ(set.pageFonts.header.escapement, 0);
}

TEST(SharedGdiObjects, ArrowIconsByResourceNumber)
{
    const ArrowIconSet& arrows = SharedObjects().arrows;
    for (const int id : {ArrowIconSet::kRight, ArrowIconSet::kUp, ArrowIconSet::kUpActive, ArrowIconSet::kRightActive}) {
        const CBitmap* icon = arrows.Find(id);
        ASSERT_NE(icon, nullptr) << id;
        EXPECT_EQ(icon->GetSize(), (Size{32, 32}));
        EXPECT_EQ(icon->AlphaAt(0, 0), 0); // transparent ground
    }
    EXPECT_EQ(arrows.Find(242), nullptr);
}
