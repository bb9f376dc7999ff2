// The three matrix pages of the simulated relay's matrix, read over TCP: the type-4 page's
// columns and row ends from the relay's masks, and the bit pages against golden call lists (a
// short view, so that only the first rows are drawn).

#include "OutputMatrixTestSupport.h"

#include "../model/GoldenCalls.h"
#include "../model/PageFixtures.h"

#include <gtest/gtest.h>

namespace {

std::string RecordShort(COutputMatrixGroup& page, bool printing)
{
    PageViewState view;
    view.printing = printing;
    view.printPage = 1;
    platform::CRecordingCanvas dc({1600, 140});
    PageContext context{dc, view};
    EXPECT_TRUE(page.Draw(context));
    return dc.Text();
}

int Occurrences(const std::string& text, const std::string& part)
{
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

} // namespace

TEST_F(MatrixRelayTest, PagesOfTheRelaysMatrix)
{
    StartMatrixRelay("matrix-10.json");
    CDevice device;
    COutputMatrixGroup* matrix = ReadModel(device);
    ASSERT_NE(matrix, nullptr);
    auto* bits = dynamic_cast<COutputMatrixGroup*>(device.FindGroupByType(COutputMatrixGroup::kBitsPageType));
    auto* sixteen = dynamic_cast<COutputMatrixGroup*>(device.FindGroupByType(COutputMatrixGroup::kSixteenPageType));
    ASSERT_NE(bits, nullptr);
    ASSERT_NE(sixteen, nullptr);

    // Masks 127, 1023, 15, 15, 127: 32 outputs in use and four later kinds, so the rows end at
    // 220 + 40 x 36; a 140-pixel view shows three rows.
    const std::string outputs = RecordShort(*matrix, false);
    EXPECT_EQ(Occurrences(outputs, "\"arrow up"), 32);
    EXPECT_EQ(Occurrences(outputs, "\"arrow right"), 3);
    EXPECT_TRUE(HasCall(outputs, "LineTo 1660 91"));
    EXPECT_TRUE(HasCall(outputs, "LineTo 1660 137"));
    EXPECT_EQ(matrix->GetLastDrawnRow(), 2);
    const auto& slots = matrix->ColumnPositions();
    ASSERT_EQ(slots.size(), 40u);
    EXPECT_EQ(slots[0], 200);   // T1
    EXPECT_EQ(slots[7], std::nullopt); // T8 is not in use
    EXPECT_EQ(slots[9], 200 + 40 * 7 + 40); // L1 after the separator
    EXPECT_EQ(std::count_if(slots.begin(), slots.end(), [](const auto& x) { return x.has_value(); }), 32);

    std::string pages = "# type 5 on screen\n" + RecordShort(*bits, false) + "# type 5 printed\n" +
                        RecordShort(*bits, true) + "# type 16 on screen\n" + RecordShort(*sixteen, false) +
                        "# type 16 printed\n" + RecordShort(*sixteen, true);
    EXPECT_TRUE(MatchesGolden(pages, "../groups/matrix-relay-pages.txt"));
}
