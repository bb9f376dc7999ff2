/*
 * Checks the conversion between a device's one-byte characters and UTF-8 in both directions. The
 * converters rewrite the string they are given, so two small helpers take a copy and return it,
 * which lets an expectation stand as one expression. A table of mapped bytes drives the first two
 * tests: one walks its entries, the other takes the bytes that are not in it.
 */
#include "Bytes.h"

#include "common/DeviceCharset.h"

#include <gtest/gtest.h>

#include <set>

namespace {

std::string FromDevice(std::string text)
{
    DeviceTextToUtf8(text);
    return text;
}

std::string ToDevice(std::string text)
{
    Utf8ToDeviceText(text);
    return text;
}

struct Mapped {
    int device;
    std::string utf8;
    std::string back; // what the UTF-8 form becomes on the way to the device
};

// The two directions do not mirror each other. 0x05 and 0x80 both become φ, which goes back as
// 0x80, and four different bytes become the degree sign, which goes back as its two UTF-8 bytes.
const Mapped kMapped[] = {
    {0x5B, Bytes({0xC3, 0x84}), Bytes({0x5B})}, // Ä
    {0x5C, Bytes({0xC3, 0x96}), Bytes({0x5C})}, // Ö
    {0x5D, Bytes({0xC3, 0x85}), Bytes({0x5D})}, // Å
    {0x7B, Bytes({0xC3, 0xA4}), Bytes({0x7B})}, // ä
    {0x7C, Bytes({0xC3, 0xB6}), Bytes({0x7C})}, // ö
    {0x7D, Bytes({0xC3, 0xA5}), Bytes({0x7D})}, // å
    {0x05, Bytes({0xCF, 0x86}), Bytes({0x80})}, // φ
    {0x80, Bytes({0xCF, 0x86}), Bytes({0x80})},
    {0x81, Bytes({0xCE, 0x94}), Bytes({0x81})}, // Δ
    {0x9C, "~", "~"},
    {0xA7, Bytes({0xC2, 0xB0}), Bytes({0xC2, 0xB0})}, // °
    {0xB0, Bytes({0xC2, 0xB0}), Bytes({0xC2, 0xB0})},
    {0xBA, Bytes({0xC2, 0xB0}), Bytes({0xC2, 0xB0})},
    {0xF8, Bytes({0xC2, 0xB0}), Bytes({0xC2, 0xB0})},
    {0xF1, Bytes({0xC2, 0xB1}), Bytes({0xF1})}, // ±
    {0xFB, Bytes({0xCF, 0xA7}), Bytes({0xCF, 0xA7})}, // U+03E7
};

TEST(DeviceCharset, EveryMappedCharacterBothWays)
{
    for (const Mapped& m : kMapped) {
        SCOPED_TRACE(m.device);
        EXPECT_EQ(FromDevice(Bytes({m.device})), m.utf8);
        EXPECT_EQ(ToDevice(m.utf8), m.back);
        // inside a text, the rest moves with the conversion
        EXPECT_EQ(FromDevice("x" + Bytes({m.device}) + "y"), "x" + m.utf8 + "y");
        EXPECT_EQ(ToDevice("x" + m.utf8 + "y"), "x" + m.back + "y");
    }
}

TEST(DeviceCharset, EveryOtherBytePassesUnchanged)
{
    std::set<int> mapped;
    for (const Mapped& m : kMapped)
        mapped.insert(m.device);
    for (int b = 1; b < 256; ++b) {
        if (mapped.count(b) == 0) {
            EXPECT_EQ(FromDevice(Bytes({b})), Bytes({b})) << b;
        }
    }
    // Mapped bytes are not skipped on this way: a plain 0x5B stays 0x5B, the same byte that Ä is
    // sent as. The loop ends at 127 because a single higher byte is no complete UTF-8 character.
    for (int b = 1; b < 128; ++b)
        EXPECT_EQ(ToDevice(Bytes({b})), Bytes({b})) << b;
}

TEST(DeviceCharset, ConvertsWholeTexts)
{
    EXPECT_EQ(FromDevice(Bytes({0x5B, 0x5C, 0x5D, 0x7B, 0x7C, 0x7D})),
              Bytes({0xC3, 0x84, 0xC3, 0x96, 0xC3, 0x85, 0xC3, 0xA4, 0xC3, 0xB6, 0xC3, 0xA5}));
    std::string text = Bytes({0x50, 0x7B, 0x72});
    // The return value is the new length: three bytes go in and 0x7B grows to two, so 4.
    EXPECT_EQ(DeviceTextToUtf8(text), 4u);

    // ä then the degree sign: the letter converts, the degree sign stays UTF-8
    EXPECT_EQ(ToDevice(Bytes({0xC3, 0xA4, 0xC2, 0xB0})), Bytes({0x7B, 0xC2, 0xB0}));
    // é has no device byte and stays; the ä after it still converts
    EXPECT_EQ(ToDevice(Bytes({0xC3, 0xA9, 0xC3, 0xA4})), Bytes({0xC3, 0xA9, 0x7B}));
    EXPECT_EQ(ToDevice(Bytes({0xF0, 0x9F, 0x98, 0x80, 0xC3, 0xA4})), Bytes({0xF0, 0x9F, 0x98, 0x80, 0x7B}));
}

TEST(DeviceCharset, ToDeviceEndsAtAByteThatCannotBeginACharacter)
{
    // 0x80 can only continue a character, so the conversion stops there and the second ä keeps its
    // two bytes.
    EXPECT_EQ(ToDevice(Bytes({0xC3, 0xA4, 0x80, 0xC3, 0xA4})), Bytes({0x7B, 0x80, 0xC3, 0xA4}));
    EXPECT_EQ(ToDevice(Bytes({0xC3, 0xA4, 0xFF, 0xC3, 0xA4})), Bytes({0x7B, 0xFF, 0xC3, 0xA4}));
    EXPECT_EQ(ToDevice(Bytes({0xC3, 0xA4, 0xC3})), Bytes({0x7B, 0xC3})) << "cut short by the end";
}

} // namespace
