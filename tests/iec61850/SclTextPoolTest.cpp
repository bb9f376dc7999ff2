#include "iec61850/SclTextPool.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Far more texts than the pool remembers and than one chunk holds, with texts of every kind among
// them: each view handed out must still read its own text after all the others were added, and a
// text that shares a remembered slot with another must never come back as the other.
TEST(SclTextPool, EveryTextKeepsItsOwnCharactersThroughManyAdditions)
{
    const std::string longText(40000, 'L');
    const std::vector<std::pair<std::string, std::u16string>> special = {
        {"XCBR", u"XCBR"},
        {"L\xc3\xa4ht\xc3\xb6 1", u"L\u00e4ht\u00f6 1"},
        {"\xe2\x82\xac", u"\u20ac"},
        {longText, std::u16string(longText.begin(), longText.end())},
        {"", u""},
    };
    CSclTextPool pool;
    std::vector<std::pair<SclText, std::u16string>> given;
    for (int i = 0; i < 30000; ++i) {
        const std::string text = "DO" + std::to_string(i);
        given.emplace_back(pool.Add(text), std::u16string(text.begin(), text.end()));
        if (i % 5000 == 0) {
            for (const auto& [utf8, utf16] : special)
                given.emplace_back(pool.Add(utf8), utf16);
        }
    }
    for (int i = 29999; i >= 0; i -= 7) {
        const std::string text = "DO" + std::to_string(i);
        given.emplace_back(pool.Add(text), std::u16string(text.begin(), text.end()));
    }
    for (const auto& [view, expected] : given)
        ASSERT_EQ(view.View(), expected);
}

TEST(SclTextPool, ARepeatedTextIsKeptOnce)
{
    CSclTextPool pool;
    const SclText first = pool.Add("CircuitBreaker_CB1");
    pool.Add("XCBR");
    pool.Add("stVal");
    EXPECT_EQ(pool.Add("CircuitBreaker_CB1").View().data(), first.View().data());
}

} // namespace
