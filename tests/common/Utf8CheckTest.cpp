/*
 * Checks the tests that tell UTF-8 from Latin-1, on byte strings and on files, and the repair that
 * turns mixed bytes into UTF-8. The string tests are tables of raw bytes; the file tests write
 * their bytes to a temporary folder first and pass the path on.
 */
#include "Bytes.h"
#include "TempFolder.h"

#include "common/Utf8Check.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

TEST(Utf8Check, JudgesOnlyLeadBytes)
{
    // The two answers are independent: plain ASCII is valid but holds no sequence, and C3 78 C3 A4
    // holds a good sequence after a broken one, so it has one and is still invalid.
    struct Case {
        std::string text;
        bool hasSequence;
        bool valid;
    } const cases[] = {
        {"plain", false, true},
        {Bytes({0xC3, 0xA4}), true, true},
        {Bytes({0xE2, 0x82, 0xAC}), true, true},
        {Bytes({0xF0, 0x9F, 0x98, 0x80}), true, true},
        {Bytes({0xC3, 0xA4, 0xA4}), false, false}, // one continuation byte too many
        {Bytes({0xC3, 0x41}), false, false},
        {Bytes({0xE2, 0x82}), false, false}, // cut short by the end
        {Bytes({0x80, 0x41, 0xF8}), false, true}, // stray and 0xF8-0xFF bytes are not judged
        {Bytes({0x61, 0xC3, 0xA4, 0x62, 0xC3}), true, false},
        {Bytes({0xC3, 0x78, 0xC3, 0xA4}), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(HasUtf8Sequence(c.text), c.hasSequence);
        EXPECT_EQ(IsValidUtf8(c.text), c.valid);
    }
}

TEST(Utf8Check, RepairsLatin1AndFillsMissingContinuationBytes)
{
    // A lead with no continuation byte behind it is taken as Latin-1, so E4 6B becomes C3 A4 6B.
    // With at least one present the sequence is kept and filled up with 0x80, so F0 9F 41 gains
    // two bytes before the 41.
    struct Case {
        std::string text;
        std::string repaired;
    } const cases[] = {
        {Bytes({0x4B, 0xE4, 0x6B, 0x69}), Bytes({0x4B, 0xC3, 0xA4, 0x6B, 0x69})},
        {Bytes({0xC3}), Bytes({0xC3, 0x83})},
        {Bytes({0x61, 0xC3, 0xA4, 0xE2, 0x82, 0xAC}), Bytes({0x61, 0xC3, 0xA4, 0xE2, 0x82, 0xAC})},
        {Bytes({0x80}), Bytes({0xC2, 0x80})},
        {Bytes({0xFF}), Bytes({0xC3, 0xBF})},
        {Bytes({0xE2, 0x82, 0x41}), Bytes({0xE2, 0x82, 0x80, 0x41})},
        {Bytes({0xF0, 0x9F, 0x41}), Bytes({0xF0, 0x9F, 0x80, 0x80, 0x41})},
        {Bytes({0xE2, 0x82}), Bytes({0xE2, 0x82})}, // not filled at the very end
        {Bytes({0xC3, 0xA4, 0xA4}), Bytes({0xC3, 0xA4, 0xC2, 0xA4})},
        {Bytes({0xC3, 0xC3, 0xA4}), Bytes({0xC3, 0x83, 0xC3, 0xA4})},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        std::string text = c.text;
        RepairUtf8(text);
        EXPECT_EQ(text, c.repaired);
    }
}

class Utf8File : public testing::Test {
protected:
    std::filesystem::path Write(const std::string& name, const std::string& content)
    {
        std::filesystem::path path = m_folder.PathStd() + "/" + name;
        // Binary mode keeps the bytes as given, and the temporary stream closes at the end of this
        // statement, so the file is complete before its path is used.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    TempFolder m_folder;
};

TEST_F(Utf8File, LooksAtTheFirst1023BytesOnly)
{
    const std::string ae = Bytes({0xC3, 0xA4});
    EXPECT_TRUE(IsUtf8File(Write("short", "K" + ae + "ki")));
    EXPECT_FALSE(IsUtf8File(Write("latin1", Bytes({0x4B, 0xE4, 0x6B, 0x69}))));
    EXPECT_FALSE(IsUtf8File(Write("empty", "")));
    EXPECT_FALSE(IsUtf8File(m_folder.PathStd() + "/missing"));
    // 1021 letters and the two bytes of the character fill exactly 1023. One letter more leaves C3
    // as the last byte looked at, without its A4, and the answer turns to false.
    EXPECT_TRUE(IsUtf8File(Write("ends-at-1023", std::string(1021, 'a') + ae + "tail")));
    EXPECT_FALSE(IsUtf8File(Write("cut-at-1023", std::string(1022, 'a') + ae)));
    EXPECT_FALSE(IsUtf8File(Write("after-1023", std::string(1023, 'a') + ae)));
}

} // namespace
