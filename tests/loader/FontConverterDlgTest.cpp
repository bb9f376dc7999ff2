// The font converter dialog driven as the user drives it: the sliders set the font, Render to
// file writes the range of the two edits unless the font is taller than 48 pixels, and Create
// default files writes the relays' file set with the faces the profile maps.

#include "loader/FontConverterDlg.h"

#include "FakeHost.h"
#include "TestFont.h"
#include "TempFolder.h"
#include "platform/Profile.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Dlg = CFontConverterDlg;

// The blocks of a file as (face, first, last), walked by their size fields.
std::vector<std::tuple<std::string, uint32_t, uint32_t>> Blocks(const QString& path)
{
    QFile file(path);
    // A missing file gives an empty list, which then differs from the ranges a test expects.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray b = file.readAll();
    std::vector<std::tuple<std::string, uint32_t, uint32_t>> blocks;
    // 88 is the header's length. The walk ends at the first place without a whole header or
    // without the marker, so bytes behind the last block are not reported.
    for (qsizetype at = 0; at + 88 <= b.size() && b.mid(at, 8) == "RIVIZIVI";) {
        // The face field is 64 bytes, padded with zeros; constData() reads up to the first one.
        // The numbers are big-endian.
        blocks.emplace_back(b.mid(at + 16, 64).constData(), Be32(b, at + 80), Be32(b, at + 84));
        const uint32_t size = Be32(b, at + 8);
        // A size of 0 would leave `at` where it is and repeat the loop forever.
        if (size == 0)
            break;
        at += size;
    }
    return blocks;
}

class FontConverter : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(TestFamily().isEmpty());
        IHost::SetCurrent(&host);
        profile = platform::CProfile::FromFile(temp.File("profile.ini"));
        // Each test has a profile in its own temporary folder, so face mappings written by one
        // test do not reach another.
        platform::CProfile::SetCurrent(profile.get());
    }
    // The current profile is a plain pointer to an object that `profile` owns, so it is cleared
    // before the fixture is destroyed.
    void TearDown() override { platform::CProfile::SetCurrent(nullptr); }

    QStringList Files() const { return QDir(temp.File("Fonts")).entryList(QDir::Files, QDir::Name); }
    // Looks the face up by name, because its index in the list depends on the fonts installed on
    // the machine.
    void ChooseTestFace()
    {
        const DialogControl* faces = dlg.ControlState(Dlg::kIdFace);
        ASSERT_NE(faces, nullptr);
        const auto at = std::find(faces->items.begin(), faces->items.end(), TestFamily().toStdU16String());
        ASSERT_NE(at, faces->items.end());
        ASSERT_TRUE(dlg.UserSelect(Dlg::kIdFace, static_cast<int>(at - faces->items.begin())));
    }

    TempFolder temp;
    ScopedFakeHost host;
    std::unique_ptr<platform::CProfile> profile;
    // Must stay below `temp`, since members are initialised in declaration order and this path
    // comes from it. The dialog is constructed before SetUp makes the profile current.
    Dlg dlg{temp.File("Fonts")};
};

TEST_F(FontConverter, SlidersSetTheFontAndThePreviewShowsTheCode)
{
    dlg.StartModal();
    // A page holds 128 codes: 156 × 128 = 19968, which is 0x4E00.
    EXPECT_EQ(dlg.ControlState(Dlg::kIdCode)->text, u"4E00");  // page 156, offset 0
    ChooseTestFace();
    ASSERT_TRUE(dlg.UserScroll(Dlg::kIdHeight, 20));
    ASSERT_TRUE(dlg.UserScroll(Dlg::kIdWeight, 700));
    EXPECT_EQ(dlg.CurrentFont().family(), TestFamily());
    EXPECT_EQ(dlg.CurrentFont().pixelSize(), 20);
    EXPECT_EQ(dlg.CurrentFont().weight(), QFont::Bold);
    EXPECT_EQ(dlg.ControlState(Dlg::kIdHeightText)->text, u"20");
    EXPECT_EQ(dlg.ControlState(Dlg::kIdWeightText)->text, u"700");
    ASSERT_TRUE(dlg.UserScroll(Dlg::kIdPage, 0));
    ASSERT_TRUE(dlg.UserScroll(Dlg::kIdOffset, 0x41));
    EXPECT_EQ(dlg.ControlState(Dlg::kIdCode)->text, u"0041");
    // A 20-pixel A drawn plainly inks some 100 pixels; magnified twelvefold, thousands.
    const QImage& preview = dlg.Preview();
    int dark = 0;
    for (int y = 0; y < preview.height(); ++y) {
        // Masks off the alpha byte and counts each pixel that is not pure white, grey edge pixels
        // included.
        for (int x = 0; x < preview.width(); ++x)
            dark += (preview.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF ? 1 : 0;
    }
    EXPECT_GT(dark, 2000);
    EXPECT_FALSE(dlg.UserScroll(Dlg::kIdHeightText, 3));  // an edit is no slider
    ASSERT_TRUE(dlg.UserScroll(Dlg::kIdHeight, 500));     // kept within the slider's range
    EXPECT_EQ(dlg.CurrentFont().pixelSize(), 128);
}

TEST_F(FontConverter, RenderToFileWritesNothingForAFontTallerThan48Pixels)
{
    struct Case {
        int height;
        bool written;
    };
    // The two heights on either side of the limit.
    for (const Case c : {Case{48, true}, Case{49, false}}) {
        SCOPED_TRACE(c.height);
        // Removes the previous round's output, so that the file's existence speaks for this round
        // only.
        QDir(temp.File("Fonts")).removeRecursively();
        Dlg dialog(temp.File("Fonts"));
        dialog.StartModal();
        ASSERT_TRUE(dialog.UserScroll(Dlg::kIdHeight, c.height));
        // Both edits take hexadecimal text: "30" means 0x30.
        ASSERT_TRUE(dialog.UserType(Dlg::kIdFirst, u"30"));
        ASSERT_TRUE(dialog.UserType(Dlg::kIdLast, u"39"));
        ASSERT_TRUE(dialog.UserClick(Dlg::kIdRenderToFile));
        const QString path = dialog.MakeFontFileName({}, dialog.CurrentFont(), 0x30, 0x39);
        EXPECT_EQ(QFile::exists(path), c.written) << path.toStdString();
        if (c.written) {
            const auto blocks = Blocks(path);
            ASSERT_EQ(blocks.size(), 1u);
            EXPECT_EQ(std::get<1>(blocks[0]), 0x30u);
            EXPECT_EQ(std::get<2>(blocks[0]), 0x39u);
        }
    }
}

TEST_F(FontConverter, DefaultFilesAreTheRelaysSetInTheMappedFaces)
{
    // Both faces are mapped to the test font before the click, so the result does not depend on
    // which fonts are installed.
    profile->WriteString("FontConverter", "Arial", TestFamily());
    profile->WriteString("FontConverter", "Gulim", TestFamily());
    dlg.StartModal();
    ASSERT_TRUE(dlg.UserClick(Dlg::kIdCreateDefaultFiles));
    // File names carry the cell height of the finished font and not the requested pixel height, so
    // it is computed from the same MakeFont call.
    const auto cell = [](int height) { return QString::number(Dlg::CellHeight(Dlg::MakeFont(TestFamily(), height, 400))); };
    const std::string face = TestFamily().toStdString();
    using Ranges = std::vector<std::tuple<std::string, uint32_t, uint32_t>>;
    // Japan has two blocks in one file, the ideographs first and the kana behind them; the
    // comparison also checks this order.
    std::map<QString, Ranges> expected = {
        {"Chinese-" + cell(14) + ".zff", {{face, 0x3400, 0x9FFF}}},
        {"Japan-" + cell(14) + ".zff", {{face, 0x3400, 0x9FFF}, {face, 0x3040, 0x30FF}}},
        {"Korean-" + cell(14) + ".zff", {{face, 0xAC00, 0xD7A3}}},
        {"Russian-" + cell(14) + ".zff", {{face, 0x0001, 0x04FF}}},
        {"BigMeas-" + cell(16) + ".zff", {{face, 0x0001, 0x04FF}}},
    };
    // Russian comes in two sizes, told apart only by the cell height in the name.
    expected["Russian-" + cell(12) + ".zff"] = {{face, 0x0001, 0x04FF}};
    QStringList names;
    for (const auto& [name, ranges] : expected) {
        names << name;
        EXPECT_EQ(Blocks(temp.File("Fonts/" + name)), ranges) << name.toStdString();
    }
    names.sort();
    // Comparing the whole listing also catches a file that should not be there.
    EXPECT_EQ(Files(), names);
    EXPECT_TRUE(host.Messages().empty());
}

TEST_F(FontConverter, FacesDefaultToDebiansMetricCompatibleFamilies)
{
    EXPECT_EQ(Dlg::MappedFace("Arial"), "Liberation Sans");
    EXPECT_EQ(Dlg::MappedFace("Arial Unicode"), "Liberation Sans");
    EXPECT_EQ(Dlg::MappedFace("Gulim"), "DejaVu Sans");
    // A profile entry takes precedence over the built-in replacement. A face with neither, such as
    // Tahoma, is returned unchanged.
    profile->WriteString("FontConverter", "Arial", "Other Sans");
    EXPECT_EQ(Dlg::MappedFace("Arial"), "Other Sans");
    EXPECT_EQ(Dlg::MappedFace("Tahoma"), "Tahoma");
}

} // namespace
