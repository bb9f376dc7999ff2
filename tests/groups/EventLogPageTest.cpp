// The event log's page against a golden call list (only the rows inside the clip box are drawn),
// its printed pages, the export, and a group made from a document and from the old archive.

#include "groups/EventLogGroup.h"

#include "../model/GoldenCalls.h"
#include "../model/PageFixtures.h"

#include "common/Utf8.h"
#include "model/PageRow.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

std::string EventText(int count, int shortAt = -1)
{
    std::string text;
    for (int n = 0; n < count; ++n) {
        char line[96];
        if (n == shortAt)
            std::snprintf(line, sizeof line, "short line");
        else
            std::snprintf(line, sizeof line, "2026-03-01 12:%02d:%02d.%d %d Event number %d", n / 60, n % 60, n % 10,
                          10 + n, n);
        text += (n == 0 ? "" : "\r\n") + std::string(line);
    }
    return text;
}

std::unique_ptr<CEventLogGroup> EventFixture(const std::string& events)
{
    auto group = std::make_unique<CEventLogGroup>();
    group->SetName("Events");
    group->SetDescription("Event log");
    AddRow(*group, "6", "", "");
    AddRow(*group, "EvCount", "New events", "0");
    AddRow(*group, "EvText", "Event buffer", "");
    group->GetParam(CEventLogGroup::kTextItem)->GetValueList().SetText(Utf8ToUtf16(events));
    return group;
}

std::string RecordClipped(CParamGroup& group, PageViewState& view, const platform::Rect& clip)
{
    platform::CRecordingCanvas dc;
    dc.SelectClipRect(clip);
    PageContext page{dc, view};
    group.Draw(page);
    return dc.Text();
}

TEST(EventLogPage, ALongListDrawsOnlyTheRowsInTheClipBox)
{
    // 60 lines, line 12 too short for a row; the clip box holds rows 20 to 22.
    auto group = EventFixture(EventText(60, 12));
    PageViewState view;
    std::optional<platform::Font> editorFont;
    view.setEditorFont = [&](const platform::Font& font) { editorFont = font; };
    const std::string calls = RecordClipped(*group, view, {0, PageRowTop(20), 800, PageRowTop(22) + 5});
    EXPECT_TRUE(MatchesGolden(calls, "page-event-log.txt"));
    EXPECT_TRUE(editorFont.has_value());
    // 59 rows: the last one's top 60 + 20 * 58, then a row and the margin.
    EXPECT_EQ(view.pageHeight, PageRowTop(59) + 50);
    EXPECT_EQ(view.pageWidth, 736);
    EXPECT_EQ(group->GetRowTop(0), 16000);
}

TEST(EventLogPage, PrintedFortyLinesAPage)
{
    struct Case {
        int lines, pages;
    } const cases[] = {{0, 0}, {1, 1}, {39, 1}, {40, 2}, {80, 3}};
    for (const Case& c : cases) {
        auto group = EventFixture(EventText(c.lines));
        EXPECT_EQ(group->GetPageCount(), c.pages) << c.lines;
    }
    // The second page starts at line 41 and has no boxes or frames.
    auto group = EventFixture(EventText(80));
    PageViewState view;
    view.printing = true;
    view.printPage = 2;
    view.printContinuationRow = 7;
    const std::string calls = RecordClipped(*group, view, {0, 0, 2000, 2000});
    EXPECT_TRUE(HasCall(calls, "TextOut 20 60 \"[41]\"")) << calls;
    EXPECT_TRUE(HasCall(calls, "TextOut 20 840 \"[80]\"")) << calls;
    EXPECT_EQ(calls.find("[81]"), std::string::npos);
    EXPECT_EQ(calls.find("[40]"), std::string::npos);
    EXPECT_EQ(calls.find("Rectangle"), std::string::npos);
    EXPECT_EQ(calls.find("DrawEdge"), std::string::npos);
    EXPECT_EQ(view.printContinuationRow, 0);
}

TEST(EventLogPage, ExportedAsTheListUnderTheGroupsName)
{
    auto group = EventFixture(EventText(2));
    std::string out;
    EXPECT_EQ(group->ExportAscii(out), 1);
    EXPECT_EQ(out, "\r\nEvents:\r\n\r\n" + EventText(2) + "\r\n");
    // Not read yet, or without its text item: nothing.
    group->SetNotYetRead(true);
    out.clear();
    EXPECT_EQ(group->ExportAscii(out), 0);
    EXPECT_TRUE(out.empty());
    auto small = std::make_unique<CEventLogGroup>();
    AddRow(*small, "6", "", "");
    AddRow(*small, "EvCount", "New events", "0");
    EXPECT_EQ(small->ExportAscii(out), 0);
    EXPECT_EQ(small->GetEventCount(), 0);
    EXPECT_TRUE(small->IsEmpty());
}

} // namespace
