// The describe parser on replies as they come after the transaction: through the port, which
// keeps its failure flag for the replies that break the format.

#include "comm/ComPort.h"
#include "common/Host.h"
#include "common/ProgressLogDlg.h"

#include "FakeHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The describe parser on replies as they come after the transaction.
class ComPortDescribe : public ::testing::Test {
protected:
    void SetUp() override
    {
        IHost::SetCurrent(&host);
        dlg.Create();
    }
    // Clears the global pointer before the host, a member of this fixture, is destroyed.
    void TearDown() override { IHost::SetCurrent(nullptr); }

    // Gives the messages without what the log puts before them. The cut is at the first " - ", and
    // 3 is the length of that separator, so "ILLEGAL UNIT - IGNORED" with its own dash later in
    // the line stays whole.
    std::vector<std::string> Log() const
    {
        std::vector<std::string> texts;
        for (const auto& entry : dlg.State()->LogLines(0)) {
            const qsizetype dash = entry.text.indexOf(" - ");
            if (dash >= 0)  // not the date line of a cleared log
                texts.push_back(entry.text.mid(dash + 3).toStdString());
        }
        return texts;
    }

    FakeHost host;
    CComPort port;
    CProgressLogDlg dlg;
};

// Each reply is parsed into a fresh record, and the result, the failure flag, the log and the
// record are checked together, so a case fixes not just whether a reply is refused but also how
// loudly.
TEST_F(ComPortDescribe, RepliesAreParsedIntoTheRecord)
{
    // The limit is on the text after the "RANGE: " label: "ENUM " and 4091 letters make 4096
    // characters, the longest accepted.
    const std::string longRange = "RANGE: ENUM " + std::string(4091, 'e');
    // One letter more makes 4097, the first length refused.
    const std::string tooLongRange = "RANGE: ENUM " + std::string(4092, 'e');
    struct Case {
        const char* name;
        std::string reply;
        bool ok;
        std::string range;
        // A VALUE line with nothing after it gives a single blank, while a reply with no VALUE
        // line at all gives an empty value.
        std::u16string value;
        std::string logLine;  // empty: nothing logged
    };
    // Range lines are joined with one blank, unless the text already ends in one, and the lengths
    // are judged after the join. "AB" and "CD" give "AB CD", long enough at 5, while "A" and "B"
    // give "A B", too short at 3. At the other end 5 + 2045 + 1 + 2046 = 4097 is one over, and
    // only because of the blank. An empty range becomes "RANGE 0 0" just for command items, so the
    // ACCESS line has to come before it.
    const Case cases[] = {
        {"plain", "DESCRIPTION: Pick-up\r\nLENGTH: 1\r\nACCESS: R OpW\r\nRANGE: RANGE 0 10\r\nVALUE: 5", true,
         "RANGE 0 10", u"5", ""},
        {"numbered range lines", "ACCESS: R\r\nRANGE: ENUM a b\r\nRANGE1: c d\r\nRANGE2: e\r\nVALUE: a", true,
         "ENUM a b c d e", u"a", ""},
        {"no blank added after a blank", "ACCESS: R\r\nRANGE: ENUM a \r\nRANGE1: b\r\nVALUE: a", true, "ENUM a b", u"a",
         ""},
        {"out of order", "ACCESS: R\r\nRANGE1: ENUM a\r\nRANGE: b\r\nVALUE: a", false, "", u"",
         "RANGE LINE NUMBER ERROR"},
        {"empty range of a command item", "ACCESS: R C\r\nRANGE: \r\nVALUE: -", true, "RANGE 0 0", u"-", ""},
        {"operator command", "ACCESS: R OpC\r\nRANGE:\r\nVALUE: -", true, "RANGE 0 0", u"-", ""},
        {"empty range before the access", "RANGE:\r\nACCESS: R C\r\nVALUE: -", false, "", u"", "ILLEGAL RANGE"},
        {"empty range of a setting", "ACCESS: R W\r\nRANGE:\r\nVALUE: -", false, "", u"", "ILLEGAL RANGE"},
        {"too short", "ACCESS: R\r\nRANGE: ABC\r\nVALUE: 1", false, "", u"", "ILLEGAL RANGE"},
        // The least length is that of the whole range, not of each of its lines.
        {"short lines, long enough joined", "ACCESS: R\r\nRANGE: AB\r\nRANGE1: CD\r\nVALUE: AB", true, "AB CD",
         u"AB", ""},
        {"short lines without a value", "ACCESS: R\r\nRANGE: AB\r\nRANGE1: CD", true, "AB CD", u"", ""},
        {"too short when joined", "ACCESS: R\r\nRANGE: A\r\nRANGE1: B\r\nVALUE: A", false, "", u"", "ILLEGAL RANGE"},
        {"longest range", "ACCESS: R\r\n" + longRange + "\r\nVALUE: e", true, longRange.substr(7), u"e", ""},
        {"too long", "ACCESS: R\r\n" + tooLongRange + "\r\nVALUE: e", false, "", u"", "ILLEGAL RANGE"},
        // The blanks of the join count: the field never overflows.
        {"too long when joined", "ACCESS: R\r\nRANGE: ENUM " + std::string(2045, 'a') + "\r\nRANGE1: " +
                                     std::string(2046, 'b') + "\r\nVALUE: a",
         false, "", u"", "ILLEGAL RANGE"},
        {"description too long", "DESCRIPTION: " + std::string(221, 'd') + "\r\nRANGE: STRING\r\nVALUE: x", false, "",
         u"", "ILLEGAL DESCRIPTION"},
        {"unit too long", "UNIT: " + std::string(21, 'u') + "\r\nRANGE: STRING\r\nVALUE: x", true, "STRING", u"x",
         "ILLEGAL UNIT - IGNORED"},
        {"label too long", "LABEL: " + std::string(65, 'l') + "\r\nRANGE: STRING\r\nVALUE: x", true, "STRING", u"x",
         "ILLEGAL LABEL - IGNORED"},
        {"length too large", "LENGTH: 901\r\nRANGE: STRING\r\nVALUE: x", false, "", u"", "ILLEGAL LENGTH"},
        {"length not a number", "LENGTH: many\r\nRANGE: STRING\r\nVALUE: x", false, "", u"", "ILLEGAL LENGTH"},
        {"empty length", "LENGTH:\r\nRANGE: STRING\r\nVALUE: x", false, "", u"", ""},
        {"empty access", "ACCESS:\r\nRANGE: STRING\r\nVALUE: x", false, "", u"", "ILLEGAL ACCESS"},
        {"access too long", "ACCESS: " + std::string(21, 'R') + "\r\nRANGE: STRING\r\nVALUE: x", false, "", u"",
         "ILLEGAL ACCESS"},
        {"nothing after VALUE", "RANGE: STRING\r\nVALUE:", true, "STRING", u" ", ""},
        {"value over lines", "RANGE: STRING\r\nVALUE: \"a\r\nb\r\nc\"\r\nVALUE PNTR: 0x1234", true, "STRING",
         u"a\r\nb\r\nc", ""},
        {"database pointer", "RANGE: STRING\r\nVALUE: v\r\nDBITEM PNTR: 17", true, "STRING", u"v", ""},
        {"escapes", "RANGE: STRING\r\nVALUE: 50$B0C", true, "STRING", u"50\u00b0C", ""},
        {"no value", "RANGE: STRING\r\nACCESS: R", true, "STRING", u"", ""},
        {"other lines ignored", "HELLO\r\nRANGE: STRING\r\nVALUE: v", true, "STRING", u"v", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the lines of earlier cases would still be found, and the cases that expect
        // an empty log would fail.
        dlg.ClearLog();
        ItemDescription record;
        // A leftover that the parser must replace even when the reply has no UNIT line, or one too
        // long to use; otherwise a reused record would show the unit of another item.
        record.unit = "stale";
        EXPECT_EQ(port.ParseItemDescription("Item", c.reply, record, &dlg), c.ok);
        // The flag goes with a refusal that is logged. An ignored unit or label leaves it clear
        // because the parse succeeds, and so does the empty LENGTH, which is refused without a log
        // line.
        EXPECT_EQ(port.HasFailed(), !c.ok && !c.logLine.empty() && c.logLine.find("IGNORED") == std::string::npos);
        const auto log = Log();
        if (c.logLine.empty())
            EXPECT_TRUE(log.empty()) << (log.empty() ? "" : log.front());
        else
            EXPECT_TRUE(std::find(log.begin(), log.end(), c.logLine) != log.end());
        // After a refusal the contents of the record are not checked, so callers should not count
        // on them.
        if (c.ok) {
            EXPECT_EQ(record.range, c.range);
            EXPECT_EQ(record.value, c.value);
            EXPECT_NE(record.unit, "stale");
        }
        // The port keeps its failure flag, so it is cleared here for the next case to start from.
        port.ResetErrorFlags();
    }
}

TEST_F(ComPortDescribe, FieldsAndFinnishTexts)
{
    ItemDescription record;
    // The extra blanks before the description must go, and the value runs on over further lines,
    // as an item of LENGTH 3 sends one element a line.
    ASSERT_TRUE(port.ParseItemDescription(
        "Iset", "DESCRIPTION:   Pick-up current\r\nUNIT: A\r\nLABEL: I>\r\nLENGTH: 3\r\nACCESS: R OpW\r\nRANGE: RANGE 0 9\r\nVALUE: 1\r\n2\r\n3",
        record, &dlg));
    EXPECT_EQ(record.description, "Pick-up current");
    EXPECT_EQ(record.unit, "A");
    EXPECT_EQ(record.label, "I>");
    EXPECT_EQ(record.length, 3);
    EXPECT_EQ(record.access, "R OpW");
    // "R OpW" counts as read-only: the operator's write right is not the plain W that the next
    // reply has.
    EXPECT_TRUE(record.readOnly);
    // The same record is used again, so the flag has to be turned back from true, not merely left
    // alone.
    ASSERT_TRUE(port.ParseItemDescription("x", "ACCESS: W\r\nRANGE: STRING", record, &dlg));
    EXPECT_FALSE(record.readOnly);

    // Language 1 switches the log texts to Finnish; the replies themselves keep their English
    // keywords.
    dlg.SetLanguage(1);
    // The texts are each one character over what is accepted: 221 for a description, 21 for a
    // unit, 65 for a label.
    for (const auto& [reply, line] : std::vector<std::pair<std::string, std::string>>{
             {"ACCESS: R W\r\nRANGE:", "VIRHEELLINEN RANGE"},
             {"DESCRIPTION: " + std::string(221, 'd'), "VIRHEELLINEN DESCRIPTION"},
             {"LENGTH: -1", "VIRHEELLINEN LENGTH"},
             {"ACCESS:", "VIRHEELLINEN ACCESS"},
             {"UNIT: " + std::string(21, 'u'), "VIRHEELLINEN UNIT - OHITETAAN"},
             {"LABEL: " + std::string(65, 'l'), "VIRHEELLINEN LABEL - OHITETAAN"}}) {
        dlg.ClearLog();
        // The result is left unused, since these short replies are there only for the line they
        // log.
        port.ParseItemDescription("x", reply, record, &dlg);
        const auto log = Log();
        EXPECT_TRUE(std::find(log.begin(), log.end(), line) != log.end()) << line;
    }
}

TEST_F(ComPortDescribe, AMissingRangeIsAskedAbout)
{
    const std::string reply = "DESCRIPTION: Name\r\nLENGTH: 1\r\nACCESS: R W\r\nVALUE: x";
    ItemDescription record;
    // The answer is lined up before the parse, because the question is asked from inside it.
    host.Answer({kResultYes});
    ASSERT_TRUE(port.ParseItemDescription("Item", reply, record, &dlg));
    EXPECT_EQ(record.range, "STRING");
    // Going on without a range makes the item a string of length 32, which replaces the LENGTH of
    // 1 in the reply.
    EXPECT_EQ(record.length, 32);
    EXPECT_EQ(record.value, u"x");
    EXPECT_EQ(Log(), (std::vector<std::string>{"Could not get range for Item", "Ignored"}));
    const auto questions = host.Questions();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].code, 26);
    // The question carries the item's name and the description already read from the same reply,
    // so the user can tell which item is meant.
    EXPECT_EQ(questions[0].args, (std::vector<MessageArg>{u"Item", u"Name"}));

    host.Answer({kResultNo});
    // With the same reply, a No makes the missing range a failure; the user's answer alone
    // decides.
    EXPECT_FALSE(port.ParseItemDescription("Item", reply, record, &dlg));
    // Without a window, or for an item of several elements, nobody is asked.
    EXPECT_FALSE(port.ParseItemDescription("Item", reply, record, nullptr));
    // The window is there this time, so it is the LENGTH of 3 that keeps the question from being
    // asked.
    EXPECT_FALSE(port.ParseItemDescription("Item", "LENGTH: 3\r\nVALUE: x", record, &dlg));
    // One question for the Yes and one for the No; the two calls after them added none.
    EXPECT_EQ(host.Questions().size(), 2u);
}

} // namespace
