// The three output-matrix pages drawn from a small device: recorded drawings against golden call
// lists, the cell states, the legend's translation, the tables the clicks read, and an offscreen
// picture of the type-4 page.

#include "MatrixPageFixture.h"

#include "../model/GoldenCalls.h"
#include "TempFolder.h"
#include "TranslationFile.h"

#include "common/LanguageTable.h"
#include "groups/MatrixCell.h"
#include "groups/MatrixIcons.h"
#include "platform/PainterCanvas.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

std::string Record(COutputMatrixGroup& page, bool printing, platform::Point scroll = {},
                   platform::Size device = {1600, 1200})
{
    PageViewState view;
    view.printing = printing;
    view.printPage = printing ? 1 : 0;
    view.scroll = scroll;
    platform::CRecordingCanvas dc(device);
    PageContext context{dc, view};
    EXPECT_TRUE(page.Draw(context));
    EXPECT_EQ(view.pageKind, page.GetGroupType());
    return dc.Text();
}

// The screen drawing and the printed one, each under a comment line.
std::string ScreenAndPrint(COutputMatrixGroup& page)
{
    return "# screen\n" + Record(page, false) + "# printed\n" + Record(page, true);
}

using Slots = std::vector<std::optional<int32_t>>;

} // namespace

TEST(OutputMatrixCells, StateFromCurrentAndDeviceBits)
{
    // C, L current and device: the table of states, on screen and printed.
    const struct {
        int c, l, deviceC, deviceL;
        MatrixCellState state;
    } cases[] = {
        {1, 1, 1, 1, MatrixCellState::Latched},   {1, 1, 0, 1, MatrixCellState::Latched},
        {1, 1, 1, 0, MatrixCellState::LatchedChanged}, {1, 0, 1, 0, MatrixCellState::Connected},
        {1, 0, 0, 0, MatrixCellState::ConnectedChanged}, {1, 0, 1, 1, MatrixCellState::ConnectedChanged},
        {0, 0, 1, 0, MatrixCellState::Removed},   {0, 1, 1, 1, MatrixCellState::Removed},
        {0, 0, 0, 0, MatrixCellState::Empty},     {0, 1, 0, 1, MatrixCellState::Empty},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.c << c.l << " device " << c.deviceC << c.deviceL);
        CParamGroup group;
        // Bit 2 of elements 1 (connected) and 3 (latched); bit 0 set everywhere as noise.
        CParameter& row = AddConnectionRow(group, "OMC_X", {0, 1 | c.deviceC << 2, 0, 1 | c.deviceL << 2});
        row.SetValueInt(1, 1 | c.c << 2);
        row.SetValueInt(3, 1 | c.l << 2);
        EXPECT_EQ(ConnectionCellState(row, 1, 3, 4), c.state);
    }
    CParamGroup group;
    CParameter& row = AddConnectionRow(group, "OMC_Y", {0, 0, 0, 0, 0, 0b0110});
    row.SetValueInt(5, 0b0011);
    EXPECT_EQ(SingleBitCellState(row, 5, 1), MatrixCellState::ConnectedChanged);
    EXPECT_EQ(SingleBitCellState(row, 5, 2), MatrixCellState::Connected);
    EXPECT_EQ(SingleBitCellState(row, 5, 4), MatrixCellState::Removed);
    EXPECT_EQ(SingleBitCellState(row, 5, 8), MatrixCellState::Empty);
}

TEST(OutputMatrixPages, OutputPageOnScreenAndPrinted)
{
    MatrixPages f;
    EXPECT_TRUE(MatchesGolden(ScreenAndPrint(*f.matrix), "../groups/matrix-outputs.txt"));

    // Masks 0x0003, 0x0001, 0, 0, 0: three columns, the rows end at 220 + 40 x 4.
    const std::string screen = Record(*f.matrix, false);
    Slots columns(12);
    columns[0] = 200;
    columns[1] = 240;
    columns[4] = 320;
    EXPECT_EQ(f.matrix->ColumnPositions(), columns);
    EXPECT_TRUE(HasCall(screen, "LineTo 380 91"));
    EXPECT_EQ(f.matrix->GetRowTop(4), 91); // the first row, by its item position
    EXPECT_EQ(f.matrix->GetRowTop(7), 157);

    // Scrolled: labels and heads follow the scroll, cells left of the heads are not drawn.
    PageViewState view;
    view.scroll = {20, 40};
    const std::string scrolled = RecordPage(*f.matrix, view);
    EXPECT_TRUE(HasCall(scrolled, "TextOut 190 60 \"T1\""));
    EXPECT_TRUE(HasCall(scrolled, "DrawText 30 127 190 147 0x826 \"Alarm C\""));
    EXPECT_EQ(f.matrix->GetRowTop(5), 0); // its centre 111 + 11 lies above 40 + 90: not drawn
    EXPECT_EQ(f.matrix->GetRowTop(6), 137);
    EXPECT_EQ(f.matrix->ColumnPositions()[0], 200);
    view.scroll = {21, 40};
    EXPECT_FALSE(HasCall(RecordPage(*f.matrix, view), "TextOut 190 60 \"T1\""));
    EXPECT_EQ(f.matrix->ColumnPositions()[0], std::nullopt);
    EXPECT_EQ(view.pageWidth, 380 + 100);
    EXPECT_EQ(view.pageHeight, 157 + 50);
}

TEST(OutputMatrixPages, BitPagesOnScreenAndPrinted)
{
    MatrixPages f;
    EXPECT_TRUE(MatchesGolden(ScreenAndPrint(*f.bits), "../groups/matrix-bits.txt"));
    EXPECT_EQ(f.matrix->ColumnPositions(), (Slots{200, std::nullopt, 286}));
    // Rows connected per column, over all rows: bit 0 of element 5 in three rows, bit 2 in one.
    EXPECT_EQ(f.matrix->GetColumnList()->GetParam(0)->Matrix().connectedRows, 3);
    EXPECT_EQ(f.matrix->GetColumnList()->GetParam(2)->Matrix().connectedRows, 1);

    EXPECT_TRUE(MatchesGolden(ScreenAndPrint(*f.five), "../groups/matrix-five.txt"));
    Slots five(16);
    five[0] = 200;
    five[1] = 280;
    five[3] = 440;
    five[4] = 520;
    EXPECT_EQ(f.matrix->ColumnPositions(), five);

    // A page of type 5 or 16 without a type-4 group stays empty.
    CDevice lonely;
    auto page = std::make_unique<COutputMatrixGroup>();
    page->SetGroupType(COutputMatrixGroup::kBitsPageType);
    auto* bits = static_cast<COutputMatrixGroup*>(lonely.AddGroup(std::move(page)));
    PageViewState view;
    EXPECT_EQ(RecordPage(*bits, view), "");
    EXPECT_EQ(view.pageKind, COutputMatrixGroup::kBitsPageType);
}

TEST(OutputMatrixPages, WidePageOfMoreThan64ColumnsDrawsHeadsWithoutCells)
{
    for (const int count : {64, 65}) {
        SCOPED_TRACE(count);
        MatrixPages f;
        auto columns = std::make_unique<CSubGroup>();
        for (int i = 0; i < count; ++i)
            AddRow(*columns, "VO" + std::to_string(i), "", "0").SetLabel("C" + std::to_string(i));
        f.matrix->SetColumnList(std::move(columns));
        const std::string calls = Record(*f.bits, false, {}, {4000, 1200});
        EXPECT_TRUE(HasCall(calls, "TextOut " + std::to_string(200 + 43 * (count - 1) - 10) + " 20 \"C" +
                                       std::to_string(count - 1) + "\""));
        EXPECT_EQ(calls.find("matrix connected") != std::string::npos, count == 64);
        EXPECT_TRUE(HasCall(calls, "LineTo " + std::to_string(177 + 43 * count) + " 91"));
    }
}

TEST(OutputMatrixPages, LegendFromTheTranslationTable)
{
    const CLanguageTable finnish(TestDataPath("common/language-fi.txt"));
    TempFolder tmp;
    const CLanguageTable partial(
        WriteTranslationFile(tmp, "partial.txt", "TAG_VIEW(Matrix) \"Matrix\"\r\n(connected) \"verbunden\"\r\n"));
    const struct {
        const CLanguageTable* table;
        const char* connected;
        const char* latched;
    } cases[] = {
        {nullptr, "connected", "connected and latched"},
        {&finnish, "kytketty", nullptr},
        {&partial, "verbunden", "connected and latched"},
    };
    for (const auto& c : cases) {
        CLanguageTable::SetCurrent(c.table);
        MatrixPages f;
        const std::string calls = Record(*f.matrix, false);
        EXPECT_TRUE(HasCall(calls, std::string("TextOut 35 35 \"") + c.connected + "\"")) << calls;
        if (c.latched != nullptr) {
            EXPECT_TRUE(HasCall(calls, std::string("TextOut 35 50 \"") + c.latched + "\""));
        }
        // Looked up once: a later table changes nothing on this group.
        CLanguageTable::SetCurrent(nullptr);
        EXPECT_TRUE(HasCall(Record(*f.matrix, false), std::string("TextOut 35 35 \"") + c.connected + "\""));
    }
    CLanguageTable::SetCurrent(nullptr);
}

TEST(OutputMatrixPages, OffscreenPictureOfTheOutputPage)
{
    MatrixPages f;
    platform::CBitmap picture(480, 200);
    {
        platform::CPainterCanvas dc(picture);
        PageViewState view;
        PageContext page{dc, view};
        ASSERT_TRUE(f.matrix->Draw(page));
    }
    QDir().mkpath("screenshots");
    EXPECT_TRUE(picture.Image().save(QDir::current().absoluteFilePath("screenshots/matrix-outputs.png")));
    // The icons' middles: latched and connected are green, changed amber, removed red.
    const MatrixIconSet& icons = MatrixIcons();
    const auto middle = [](const platform::CBitmap& icon) { return icon.ColourAt(15, 15); };
    EXPECT_EQ(picture.ColourAt(200, 91), middle(icons.latched));
    EXPECT_EQ(picture.ColourAt(240, 91), middle(icons.connected));
    EXPECT_EQ(picture.ColourAt(320, 91), middle(icons.connectedChanged));
    EXPECT_EQ(picture.ColourAt(200, 111), middle(icons.latchedChanged));
    EXPECT_EQ(picture.ColourAt(240, 111), middle(icons.removed));
    EXPECT_NE(middle(icons.connected), middle(icons.connectedChanged));
    EXPECT_NE(middle(icons.removed), middle(icons.connected));
    EXPECT_EQ(picture.ColourAt(236, 133), platform::kWhite); // an empty cell, above its row line
    for (const platform::CBitmap* icon : {&icons.connected, &icons.latched, &icons.connectedChanged,
                                          &icons.latchedChanged, &icons.removed, &icons.columnInUse}) {
        EXPECT_EQ(icon->GetSize(), (platform::Size{32, 32}));
        EXPECT_TRUE(icon->HasAlpha());
        EXPECT_EQ(icon->AlphaAt(0, 31), 0);
    }
}
