#include "loader/Crc16.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Expected values: CRC-16/MODBUS worked out bit by bit, then its two bytes exchanged.
TEST(Crc16, ComputeGivesTheModbusValueWithItsBytesExchanged)
{
    struct Case {
        std::string text;
        std::uint16_t crc;
    } const cases[] = {
        {"123456789", 0x374B}, // the algorithm's published check value is 0x4B37
        {"abc", 0x4957},
        {"", 0xFFFF},
        {"A", 0x7F70},
        {std::string(1, '\0'), 0xBF40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CCrc16::Compute(c.text), c.crc);
        const std::vector<std::uint8_t> bytes(c.text.begin(), c.text.end());
        EXPECT_EQ(CCrc16::Compute(bytes), c.crc);
    }
}

TEST(Crc16, CheckHexSuffix)
{
    struct Case {
        std::string text;
        bool passes;
    } const cases[] = {
        {"123456789374B", true},
        {"123456789374b", true},
        {"123456789374C", false},
        {"12345678374B", false},
        {"123456789374B ", false}, // the digits must be the last four characters
        {"abc4957", true},
        {"FFFF", false}, // four characters never pass, though the CRC of nothing is 0xFFFF
        {"374B", false},
        {"", false},
        {"xFFFF", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CCrc16::CheckHexSuffix(c.text), c.passes);
    }
}

} // namespace
