// The event lines of the event log: the code that is described, the drawn time, the events log
// file's line, and the rolling list's bound.

#include "groups/EventLines.h"
#include "groups/EventList.h"

#include "common/Utf8.h"

#include <gtest/gtest.h>

namespace {

TEST(EventLines, TheCodeDescribedFollowsTheCodeRules)
{
    struct Case {
        const char16_t* line;
        const char16_t* code; // none: not described
    } const cases[] = {
        {u"2026-03-01 10:00:00.5 12 Trip L1", u"12"},
        {u"2026-03-01 10:00:00.5 AR-105 Reclose", u"105"},
        {u"2026-03-01 10:00:00.5 ABC-7 dash in the fourth place", u"7"},
        {u"2026-03-01 10:00:00.5 ABCD-7 a dash too far", u"ABCD-7"},
        {u"2026-03-01 10:00:00.5 1-05 starts with a digit", u"1-05"},
        {u"2026-03-01 10:00:00.5 12E4 third E", nullptr},
        {u"2026-03-01 10:00:00.5 123E fourth E", nullptr},
        {u"2026-03-01 10:00:00.5 12V3 third V", nullptr},
        {u"2026-03-01 10:00:00.5 123V fourth V is described", u"123V"},
        {u"2026-03-01 10:00:00.5 A-12E5 E after the prefix", nullptr},
        {u"2026-03-01 10:00:00.5", nullptr},
        {u"No events", nullptr},
        {u"2026-03-01 10:00:00.5  empty code", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.line));
        const auto code = EventLines::CodeToDescribe(c.line);
        if (c.code == nullptr) {
            EXPECT_FALSE(code.has_value());
        } else {
            ASSERT_TRUE(code.has_value());
            EXPECT_EQ(*code, c.code);
        }
    }
}

TEST(EventLines, MillisecondsArePaddedToThreeDigits)
{
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"12:00:00.5", u"12:00:00.500"}, {u"12:00:00.", u"12:00:00.000"},  {u"12:00:00.25", u"12:00:00.250"},
        {u"12:00:00.125", u"12:00:00.125"}, {u"12:00:00.1234", u"12:00:00.1234"}, {u"12:00:00", u"12:00:00"},
    };
    for (const auto& [time, drawn] : cases)
        EXPECT_EQ(EventLines::PadMilliseconds(time), drawn) << Utf16ToUtf8(time);
}

TEST(EventLines, TheLogLineHasItsFirstThreeBlanksAsTabs)
{
    // A device type with a blank: that blank and the event's first two become tabs, the blank
    // after the code and every later one stay.
    EXPECT_EQ(EventLines::LogFileLine(u"ZOLT 812", u"812-7", u"2026-03-01 10:00:00.5 12 Trip L1 Overcurrent trip"),
              "(ZOLT\t812:812-7)\t2026-03-01\t10:00:00.5\t12 Trip L1 Overcurrent trip\r\n");
    EXPECT_EQ(EventLines::LogFileLine(u"ZOLT812", u"1", u"2026-03-01 10:00:00.5 12 Trip"),
              "(ZOLT812:1)\t2026-03-01\t10:00:00.5\t12\tTrip\r\n");
}

TEST(EventLines, ALongLogLineIsCutAtACharacterBoundary)
{
    // 1021 bytes before the event text, then two-byte letters: the cut must not split one.
    const std::u16string type(1000, u'T');
    const std::string line = EventLines::LogFileLine(type, u"S", u"a b c " + std::u16string(50, u'ä'));
    EXPECT_LE(line.size(), EventLines::kLogLineBytes);
    EXPECT_EQ(line.substr(line.size() - 2), "\r\n");
    const std::string body = line.substr(0, line.size() - 2);
    EXPECT_EQ(Utf8ToUtf16(body).size(), Utf8CharCount(body));
    EXPECT_EQ(body.back(), "ä"[1]);
    EXPECT_GE(line.size(), EventLines::kLogLineBytes - 1);
}

std::u16string EventLine(int n, std::size_t length = 40)
{
    std::u16string line = u"2026-03-01 10:00:00.5 12 Event " + Utf8ToUtf16(std::to_string(n)) + u" ";
    line.resize(std::max(line.size(), length), u'x');
    return line;
}

TEST(EventList, NeverGrowsBeyondItsBufferAndDropsTheOldestFirst)
{
    CEventList list;
    // 700-character lines: the buffer holds 185 of them with their line ends.
    for (int i = 0; i < 400; ++i)
        ASSERT_TRUE(list.Append(EventLine(i, 700), EventLine(i, 700)));
    EXPECT_LE(list.TextSize(), CEventList::kBufferChars);
    EXPECT_EQ(list.Count(), static_cast<int>((CEventList::kBufferChars + 2) / 702));
    EXPECT_EQ(list.Line(list.Count() - 1), EventLine(399, 700));
    EXPECT_EQ(list.Line(0), EventLine(400 - list.Count(), 700));
    EXPECT_EQ(list.Text().size(), list.TextSize());

    // A document's text too long for the buffer keeps its newest lines.
    CEventList loaded;
    loaded.SetText(list.Text() + u"\r\n" + EventLine(400, 700));
    EXPECT_LE(loaded.TextSize(), CEventList::kBufferChars);
    EXPECT_EQ(loaded.Line(loaded.Count() - 1), EventLine(400, 700));
}

TEST(EventList, AnEventIsKnownByTheRelaysLine)
{
    CEventList list;
    list.Append(u"2026-03-01 10:00:00.5 77 Undescribed", u"2026-03-01 10:00:00.5 77 Undescribed");
    list.Append(u"2026-03-01 10:00:01.5 12 Trip Overcurrent trip", u"2026-03-01 10:00:01.5 12 Trip");
    EXPECT_TRUE(list.Contains(u"2026-03-01 10:00:01.5 12 Trip", u"2026-03-01 10:00:01.5 12 Trip"));
    EXPECT_TRUE(list.Contains(u"2026-03-01 10:00:00.5 77 Undescribed", u"2026-03-01 10:00:00.5 77 Undescribed x"));
    EXPECT_FALSE(list.Contains(u"2026-03-01 10:00:02.5 12 Trip", u"2026-03-01 10:00:02.5 12 Trip"));

    // Lines from a document: their relay lines are their starts.
    CEventList loaded;
    loaded.SetText(u"2026-03-01 10:00:01.5 12 Trip Overcurrent trip\r\n");
    EXPECT_EQ(loaded.Count(), 1);
    EXPECT_TRUE(loaded.Contains(u"2026-03-01 10:00:01.5 12 Trip", u"2026-03-01 10:00:01.5 12 Trip"));
    EXPECT_FALSE(loaded.Contains(u"2026-03-01 10:00:01.5 12 Tr", u"2026-03-01 10:00:01.5 12 Tr"));
}

} // namespace
