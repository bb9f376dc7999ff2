// The reply reader alone on a scripted line: where a reply starts and ends, which prompts end it,
// and what a reply that lacks its echo or prompt, is cut or holds a stray byte leaves behind.

#include "ScriptedLine.h"

#include "comm/ReplyReader.h"

#include <gtest/gtest.h>

namespace {

// One scripted reply and what must be left behind. The three flags vary independently: a missing
// prompt sets them all, a tolerated one only dumps, a stray control byte gives an error and a
// purge without a dump, and a reply cut at the limit is an error with neither.
struct ReplyCase {
    const char* name;
    std::string received;  // after "g Name" was sent
    // Zero means no limit. With 5, the leading line end takes two places and "12" two more, so one
    // place of the limit does not show up as text.
    size_t maxLength;
    bool tolerant;
    // A tolerated reply without its prompt keeps its leading line end, "\r\n12.5", where a
    // complete one comes back as "12.5".
    std::string reply;
    bool error;
    bool purged;           // an unusable reply is purged away
    bool dumped;           // a reply without its echo or prompt is dumped
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ReplyCase. Without it a failure would print the bytes of the structure instead of the name.
void PrintTo(const ReplyCase& c, std::ostream* out)
{
    *out << c.name;
}

// Carries the parameter and nothing else. The case names become test names, so they must be unique
// and hold no blanks or punctuation.
class ReplyReaderCases : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(ReplyReaderCases, ReadsFromTheEchoToThePrompt)
{
    const ReplyCase& c = GetParam();
    ScriptedLine line;
    // The sent command has to be on record before the reply is read, because the reader looks for
    // its echo: "g Other" after "g Name" counts as no echo.
    line.Sent("g Name");
    line.Feed(c.received);
    CReplyReader reader(line);
    EXPECT_EQ(std::string(reader.ReadFromLine(c.tolerant, nullptr, c.maxLength, kStandardPrompt)), c.reply);
    EXPECT_EQ(line.Flags().error.load(), c.error);
    // Checks whether a purge took place, not how many there were.
    EXPECT_EQ(line.Purges() > 0, c.purged);
    EXPECT_EQ(line.Dumps() > 0, c.dumped);
}

// 0xDD is the 8-bit sum of "\r\n12.5": 13 + 10 + 49 + 50 + 46 + 53 = 221.
INSTANTIATE_TEST_SUITE_P(
    Replies, ReplyReaderCases,
    ::testing::Values(
        ReplyCase{"Plain", "g Name\r\n12.5\r\n> ", 0, false, "12.5", false, false, false},
        ReplyCase{"LineEndsBeforeTheTextGo", "g Name\r\n\r\n** Event\r\n12.5\r\n> ", 0, false, "** Event\r\n12.5",
                  false, false, false},
        ReplyCase{"NumberedPromptAfterALoneCr", "g Name\r\n12.5\r07> ", 0, false, "12.5", false, false, false},
        ReplyCase{"ChecksummedPrompt", "g Name\r\n12.5\r\nDD> ", 0, false, "12.5", false, false, false},
        ReplyCase{"WrongChecksumIsNoPrompt", "g Name\r\n12.5\r\nDE> ", 0, false, "", true, true, true},
        ReplyCase{"NoPrompt", "g Name\r\n12.5", 0, false, "", true, true, true},
        ReplyCase{"NoPromptTolerated", "g Name\r\n12.5", 0, true, "\r\n12.5", false, false, true},
        ReplyCase{"NoEcho", "g Other\r\n12.5\r\n> ", 0, false, "", true, true, true},
        // The limit counts the echoed line end that starts the reply.
        ReplyCase{"CutToTheLimit", "g Name\r\n12.5\r\n> ", 5, false, "12", true, false, false},
        ReplyCase{"StrayControlByte", std::string("g Name\r\n1\x01" "2\r\n> "), 0, false, "", true, true, false}),
    [](const ::testing::TestParamInfo<ReplyCase>& info) { return std::string(info.param.name); });

// The checksum covers the line end before the text but not the one before the checksum itself. DD
// matches and marks the reply verified; DE in the table above is one off and does not count as a
// prompt at all.
TEST(ReplyReader, ChecksummedPromptMarksTheReplyVerified)
{
    ScriptedLine line;
    line.Sent("g Name");
    line.Feed("g Name\r\n12.5\r\nDD> ");
    CReplyReader reader(line);
    reader.ReadFromLine(false, nullptr, 0, kStandardPrompt);
    EXPECT_TRUE(line.Flags().checksumVerified.load());

    // The same line and reader go on with a plain prompt, so a flag left over from the first reply
    // would show here.
    line.Sent("g Name");
    line.Feed("g Name\r\n12.5\r\n> ");
    reader.ReadFromLine(false, nullptr, 0, kStandardPrompt);
    EXPECT_FALSE(line.Flags().checksumVerified.load());
}

TEST(ReplyReader, SilenceIsAnErrorUnlessTolerated)
{
    // Both runs return an empty text, so the error flag is the one thing that tells a caller
    // silence from a tolerated silence.
    for (const bool tolerant : {false, true}) {
        ScriptedLine line;
        line.Sent("g Name");
        CReplyReader reader(line);
        EXPECT_EQ(reader.ReadFromLine(tolerant, nullptr, 0, kStandardPrompt), "");
        EXPECT_EQ(line.Flags().error.load(), !tolerant);
        EXPECT_EQ(line.Dumps(), 0) << "nothing came to dump";
    }
}

// An empty command leaves no echo to look for, so the line end and prompt alone must complete the
// reply without an error.
TEST(ReplyReader, AnEmptyCommandsPromptIsAnEmptyReply)
{
    ScriptedLine line;
    line.Sent("");
    line.Feed("\r\n> ");
    CReplyReader reader(line);
    EXPECT_EQ(reader.ReadFromLine(false, nullptr, 0, kStandardPrompt), "");
    EXPECT_FALSE(line.Flags().error.load());
    EXPECT_EQ(line.ReceiveArea()[0], '\0');
}

TEST(ReplyReader, AClosedLineIsLeftNotResponding)
{
    ScriptedLine line;
    // The line is closed although a complete reply is fed below, so the failure can come from the
    // closed line and not from missing bytes.
    line.open = false;
    line.Sent("g Name");
    line.Feed("g Name\r\n12.5\r\n> ");
    CReplyReader reader(line);
    EXPECT_EQ(reader.ReadFromLine(false, nullptr, 0, kStandardPrompt), "");
    EXPECT_TRUE(line.Flags().error.load());
    EXPECT_FALSE(line.Flags().responding.load());
}

TEST(ReplyReader, TheLastBytesOfAFailedReplyAreKept)
{
    ScriptedLine line;
    line.Sent("g Name");
    line.Feed("g Name\r\n12.5");
    CReplyReader reader(line);
    reader.ReadFromLine(false, nullptr, 0, kStandardPrompt);
    // The echo is kept along with the text, even though a reply without its prompt is purged as
    // unusable.
    EXPECT_EQ(line.LastReceived(), "g Name\r\n12.5");
}

TEST(ReplyReader, TheSocketDropsNulBytesAndCutsWithoutAnError)
{
    ScriptedLine line;
    line.Sent("g Name");
    // The length is given because the text would otherwise end at its NUL: 8 bytes of echo and
    // line end, then 1, NUL, 2.5, and 4 bytes of line end and prompt make 17. The literal is split
    // so that the 2 is not read as part of the octal escape.
    line.Feed(std::string("g Name\r\n1\0" "2.5\r\n> ", 17));
    CReplyReader reader(line);
    EXPECT_EQ(reader.ReadFromSocket(false, nullptr, 0, kStandardPrompt), "12.5");

    line.Sent("g Name");
    line.Feed("g Name\r\n12.5\r\n> ");
    // The same limit of 5 gives the same "12" as on the serial line, but there the cut is an error
    // and here it is not.
    EXPECT_EQ(reader.ReadFromSocket(false, nullptr, 5, kStandardPrompt), "12");
    EXPECT_FALSE(line.Flags().error.load());
}

} // namespace
