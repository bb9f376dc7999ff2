// The text operations kept with the device model: the relay's 7-bit letters and symbols by
// character, and "$XX" pairs.

#include "model/DeviceText.h"

#include <gtest/gtest.h>

namespace {

TEST(DeviceText, CharactersBecomeTheRelaysCodesWhateverTheirUtf8Bytes)
{
    struct Case {
        std::string text;
        std::string device;
    } const cases[] = {
        {"Ä Å Ö ä å ö", "[ ] \\ { } |"},
        {"Sähköasema Öljysatama", "S{hk|asema \\ljysatama"},
        {"25 °C ± 0,5", "25 \xF8" "C \xF1 0,5"},
        {"Søren", "S\x80ren"},
        {"it’s ´x´", "it's 'x'"},
        // Characters whose UTF-8 bytes include the Windows-1252 codes of those letters stay whole.
        {"ő ŕ Ą", "ő ŕ Ą"},
        {"plain ASCII [x]", "plain ASCII [x]"},
        // A byte that begins no character is kept, and the rest still converts.
        {"\x85" "ä", "\x85{"},
        {"", ""},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        ToDeviceCharset(text);
        EXPECT_EQ(text, c.device) << c.text;
    }
}

TEST(DeviceText, DollarPairsBecomeTheirBytes)
{
    struct Case {
        std::string text;
        std::string bytes;
    } const cases[] = {
        {"a$41b", "aAb"},
        {"$4a$4A", "JJ"},
        {"tab$09here", "tab\there"},
        {"$zz and $4", "$zz and $4"},
        {"$$41", "$A"},
        {"end$", "end$"},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        UnescapeHexPairs(text);
        EXPECT_EQ(text, c.bytes) << c.text;
    }
}

} // namespace
