// Clicks on the matrix pages at page points around the drawn rows and columns: which cell they
// hit, what the cell becomes, the row marked changed, the column counters and the logic model.

#include "MatrixPageFixture.h"

#include "common/Utf8.h"

#include <gtest/gtest.h>

namespace {

// The logic group's model, counting its rebuilds.
class CountingLogicGroup : public CParamGroup, public IMatrixLogicModel {
public:
    CountingLogicGroup() { SetGroupType(kGroupTypeLogic); }
    std::optional<std::string> BuildModel() override
    {
        ++builds;
        return std::string();
    }
    int builds = 0;
};

void DrawOnScreen(COutputMatrixGroup& page)
{
    PageViewState view;
    RecordPage(page, view);
}

bool IsMarkedChanged(const CParameter& row)
{
    return row.TestWriteFlags(kWriteChanged) && !row.TestReadFlags(kReadSynchronised);
}

} // namespace

TEST(OutputMatrixClicks, OutputPageCellsByPointWithTheirTolerances)
{
    // Rows at y 91, 111, 137 and 157; columns T1 200, T2 240, L1 320 (slot 4). The row test is
    // exclusive at 7 pixels, the column test inclusive at 13.
    const struct {
        platform::Point at;
        const char* row;       // none: nothing changes
        int connected, latched; // elements, and their values after the click
        int32_t valueC, valueL;
    } cases[] = {
        {{200, 91}, "OMC_StartA", 1, 3, 2, 0},   // latched -> nothing
        {{200, 85}, "OMC_StartA", 1, 3, 2, 0},   // 6 above
        {{200, 97}, "OMC_StartA", 1, 3, 2, 0},   // 6 below
        {{200, 84}, nullptr, 0, 0, 0, 0},        // 7 above
        {{200, 98}, nullptr, 0, 0, 0, 0},        // 7 below
        {{213, 91}, "OMC_StartA", 1, 3, 2, 0},
        {{187, 91}, "OMC_StartA", 1, 3, 2, 0},
        {{214, 91}, nullptr, 0, 0, 0, 0},
        {{186, 91}, nullptr, 0, 0, 0, 0},
        {{240, 91}, "OMC_StartA", 1, 3, 3, 3},   // connected -> latched
        {{240, 111}, "OMC_TripB", 1, 3, 3, 1},   // removed: nothing -> connected
        {{320, 137}, "OMC_AlarmC", 0, 2, 1, 0},  // the LED of a row without connections
        {{280, 91}, nullptr, 0, 0, 0, 0},        // T3, not in use, has no column
        {{240, 157}, nullptr, 0, 0, 0, 0},       // a row that fails the write test
        {{200, 400}, nullptr, 0, 0, 0, 0},       // below the rows
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.y);
        MatrixPages f;
        DrawOnScreen(*f.matrix);
        std::vector<std::string> before;
        for (const auto& item : f.matrix->Items())
            before.push_back(Utf16ToUtf8(item->GetValueList().GetText()));
        const MatrixClick click = f.matrix->OnMatrixClick(c.at);
        EXPECT_EQ(click.changed, c.row != nullptr);
        if (c.row == nullptr) {
            EXPECT_EQ(click.row, nullptr);
            for (std::size_t i = 0; i < before.size(); ++i)
                EXPECT_EQ(Utf16ToUtf8(f.matrix->Items()[i]->GetValueList().GetText()), before[i]);
            continue;
        }
        CParameter& row = f.Row(c.row);
        EXPECT_EQ(click.row, &row);
        EXPECT_EQ(row.GetValueInt(c.connected), c.valueC);
        EXPECT_EQ(row.GetValueInt(c.latched), c.valueL);
        EXPECT_TRUE(IsMarkedChanged(row));
        EXPECT_FALSE(IsMarkedChanged(f.Row("OMC_BlockD")));
    }
}

TEST(OutputMatrixClicks, ThreeClicksBringALatchedCellBackAndEachRebuildsTheLogicModel)
{
    MatrixPages f;
    auto* logic = static_cast<CountingLogicGroup*>(f.device.AddGroup(std::make_unique<CountingLogicGroup>()));
    DrawOnScreen(*f.matrix);
    CParameter& row = f.Row("OMC_StartA");
    const struct {
        int32_t connected, latched;
    } steps[] = {{2, 0}, {3, 0}, {3, 1}};
    for (const auto& step : steps) {
        EXPECT_TRUE(f.matrix->OnMatrixClick({200, 91}).changed);
        EXPECT_EQ(row.GetValueInt(1), step.connected);
        EXPECT_EQ(row.GetValueInt(3), step.latched);
    }
    EXPECT_EQ(logic->builds, 3);
    // A click that changes nothing leaves the model alone; so do the bit pages.
    EXPECT_FALSE(f.matrix->OnMatrixClick({240, 157}).changed);
    DrawOnScreen(*f.bits);
    EXPECT_TRUE(f.bits->OnMatrixClick({200, 95}).changed);
    EXPECT_EQ(logic->builds, 3);
}

TEST(OutputMatrixClicks, BitPageTogglesOneOfFourWordsAndCountsTheColumn)
{
    // Columns VO1 at 200 and VO3 at 286 (the middle one, named "1", is empty); a row is the item
    // whose stored centre lies just above the click, within the page row of 20 pixels.
    const struct {
        platform::Point at;
        const char* row;
        int column;
        int32_t element5; // after the click
        int32_t counter;  // of the column after the click
    } cases[] = {
        {{200, 95}, "OMC_StartA", 0, 0b100, 2},
        {{214, 92}, "OMC_StartA", 0, 0b100, 2},
        {{186, 110}, "OMC_StartA", 0, 0b100, 2},
        {{286, 115}, "OMC_TripB", 2, 0b101, 2},
        {{200, 138}, "OMC_AlarmC", 0, 0b001, 4},
        {{215, 95}, nullptr, -1, 0, 0},
        {{243, 95}, nullptr, -1, 0, 0},  // the empty column
        {{200, 91}, nullptr, -1, 0, 0},  // on the centre itself: the row above it has none
        {{200, 160}, nullptr, -1, 0, 0}, // Block D fails the write test
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.y);
        MatrixPages f;
        DrawOnScreen(*f.bits);
        const MatrixClick click = f.bits->OnMatrixClick(c.at);
        EXPECT_EQ(click.changed, c.row != nullptr);
        if (c.row == nullptr)
            continue;
        CParameter& row = f.Row(c.row);
        EXPECT_EQ(click.row, &row);
        EXPECT_EQ(click.column, c.column);
        EXPECT_EQ(row.GetValueInt(5), c.element5);
        EXPECT_EQ(f.matrix->GetColumnList()->GetParam(c.column)->Matrix().connectedRows, c.counter);
        EXPECT_TRUE(IsMarkedChanged(row));
        EXPECT_FALSE(click.headArea);
    }

    // Column 16 is bit 0 of the second word, element 4; the other three words keep their values.
    MatrixPages f;
    auto columns = std::make_unique<CSubGroup>();
    for (int i = 0; i < 20; ++i)
        AddRow(*columns, "VO" + std::to_string(i), "", "0").SetLabel("C" + std::to_string(i));
    f.matrix->SetColumnList(std::move(columns));
    DrawOnScreen(*f.bits);
    CParameter& row = f.Row("OMC_StartA");
    ASSERT_TRUE(f.bits->OnMatrixClick({200 + 43 * 16, 95}).changed);
    EXPECT_EQ(row.GetValueInt(4), 1);
    EXPECT_EQ(row.GetValueInt(5), 0b101);
    EXPECT_EQ(row.GetValueInt(8), 0);
    EXPECT_EQ(row.GetValueInt(9), 0);
}

TEST(OutputMatrixClicks, SixteenPageRedrawsAHeadWhenItsColumnComesIntoOrOutOfUse)
{
    // Columns 0, 1, 3 and 4 at 200, 280, 440, 520; element 6 holds their bits.
    MatrixPages f;
    DrawOnScreen(*f.five);
    CParameter& trip = f.Row("OMC_TripB");
    // Block 2 is used by Start A already: no head to redraw.
    MatrixClick click = f.five->OnMatrixClick({280, 115});
    EXPECT_TRUE(click.changed);
    EXPECT_EQ(trip.GetValueInt(6), 0b10);
    EXPECT_FALSE(click.headArea);
    // Block 4 was used by none: its head changes, and again when the bit goes.
    click = f.five->OnMatrixClick({440, 115});
    EXPECT_EQ(trip.GetValueInt(6), 0b1010);
    ASSERT_TRUE(click.headArea);
    EXPECT_TRUE(click.headArea->Contains({440, 10}));
    EXPECT_TRUE(click.headArea->Contains({440, 60}));
    EXPECT_EQ(f.five->GetParam(3)->Matrix().connectedRows, 1);
    click = f.five->OnMatrixClick({440, 115});
    EXPECT_TRUE(click.headArea);
    EXPECT_EQ(f.five->GetParam(3)->Matrix().connectedRows, 0);
    // The empty third column takes no click.
    EXPECT_FALSE(f.five->OnMatrixClick({360, 115}).changed);
}
