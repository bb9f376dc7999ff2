// The frame-only group: its page against a golden call list, its registration, and a comparison
// and a write that leave the relay alone.

#include "groups/FrameOnlyGroup.h"

#include "../model/GoldenCalls.h"
#include "../model/GroupTestSupport.h"
#include "../model/PageFixtures.h"

#include <gtest/gtest.h>

namespace {

// The page of a frame-only group as its info makes it: markers, among them a constant value
// marker (400000 to 499999) whose number shows in the value column of the items after it.
std::unique_ptr<CFrameOnlyGroup> FrameFixture()
{
    auto group = std::make_unique<CFrameOnlyGroup>();
    group->SetName("Frame");
    group->SetDescription("Control frame");
    AddRow(*group, "Mode", "Operating mode", "On");
    AddRow(*group, "2", "", "");
    AddRow(*group, "ArShots", "Reclosing shots", "2");
    AddRow(*group, "400123", "", "");
    AddRow(*group, "ArTime", "Dead times of the shots", "0.5\r\n15.0", "s");
    return group;
}

} // namespace

TEST(FrameOnlyGroup, PageAsRecorded)
{
    auto group = FrameFixture();
    PageViewState view;
    view.pageKind = 4;
    EXPECT_TRUE(MatchesGolden(RecordPage(*group, view), "page-frame-only.txt"));
    EXPECT_EQ(view.pageKind, 19);
    EXPECT_EQ(view.pageWidth, 520);
    // Three rows (the markers take none): the last row's top 100, + 20 + 50.
    EXPECT_EQ(view.pageHeight, 170);

    // Printed: no bands, bars or frames; the same texts.
    PageViewState printing;
    printing.printing = true;
    const std::string printed = RecordPage(*group, printing);
    EXPECT_EQ(printed.find("Rectangle"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("Chord"), std::string::npos) << printed;
    EXPECT_NE(printed.find("TextOut 20 100 \"Dead times of the shots\""), std::string::npos) << printed;
    EXPECT_NE(printed.find("DrawText 180 100 420 120 0x22 \"400123\""), std::string::npos) << printed;
    EXPECT_EQ(printing.printContinuationRow, 0);
}

TEST(FrameOnlyGroup, AFullSheetGoesOnOnTheNextWithTheConstantItsRowsComeAfter)
{
    auto group = FrameFixture();
    PageViewState printing;
    printing.printing = true;
    printing.printSheetRows = 2;
    const std::string first = RecordPage(*group, printing);
    EXPECT_NE(first.find("TextOut 20 80 \"Reclosing shots\""), std::string::npos) << first;
    EXPECT_EQ(first.find("Dead times"), std::string::npos) << first;
    ASSERT_EQ(printing.printContinuationRow, 4);
    const std::string second = RecordPage(*group, printing);
    EXPECT_NE(second.find("TextOut 20 60 \"Dead times of the shots\""), std::string::npos) << second;
    EXPECT_NE(second.find("DrawText 180 60 420 80 0x22 \"400123\""), std::string::npos) << second;
    EXPECT_EQ(second.find("Reclosing shots"), std::string::npos) << second;
    EXPECT_EQ(printing.printContinuationRow, 0);
}

TEST(FrameOnlyGroup, RegistersUnderTypeNineteenAndItsName)
{
    RegisterFrameOnlyGroup();
    const std::unique_ptr<CParamGroup> byType = CGroupTypeRegistry::Instance().MakeForType(19);
    ASSERT_NE(dynamic_cast<CFrameOnlyGroup*>(byType.get()), nullptr);
    EXPECT_EQ(byType->GetGroupType(), 19);
    EXPECT_NE(dynamic_cast<CFrameOnlyGroup*>(CGroupTypeRegistry::Instance().MakeForClass("CFrameOnlyGroup").get()),
              nullptr);
}

class FrameOnlyGroupThreads : public GroupTest {};

TEST_F(FrameOnlyGroupThreads, NeitherComparedNorWritten)
{
    StartRelayFile("feeder-815.json");
    auto group = FrameFixture();
    // Every item differs from the relay and is marked changed.
    for (const auto& item : group->Items()) {
        item->SetValue(0, u"different");
        item->SetWriteFlags(kWriteWritable | kWriteChanged);
    }
    const size_t before = Commands().size();
    EXPECT_FALSE(group->CompareWithDevice(&port, &dlg, 405, 109));
    EXPECT_EQ(group->WriteToDevice(&port, &dlg, 1), 0);
    // Also as any group is compared and written.
    CParamGroup& plain = *group;
    EXPECT_EQ(plain.CompareSettings(&port, &dlg, 405, 109, nullptr), kCompareSame);
    EXPECT_TRUE(plain.WriteChanges(&port, &dlg, 1, nullptr));
    EXPECT_EQ(Commands().size(), before);
    EXPECT_TRUE(Log().empty());
}
