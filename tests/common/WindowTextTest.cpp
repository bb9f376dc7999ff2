// A window's texts in the translation table: its section by caption, a text by item key.

#include "common/LanguageTable.h"
#include "common/WindowText.h"

#include "TranslationFile.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowText, TheFirstSectionBeginningTheCaptionTranslatesItsTexts)
{
    TempFolder tmp;
    const QByteArray lines = "TAG_WINDOW(Select Device) \"Valitse laite\"\r\n"
                       "(Searching) \"Etsitaan\"\r\n"
                       "TAG_WINDOW(TCP/IP conn) \"Yhteystesteri\"\r\n"
                       "(Do you) \"Jatketaanko?\"\r\n"
                       "(Do you want) \"Ei koskaan tama\"\r\n"
                       "(Port 2) \"Portti\"\r\n"
                       "TAG_WINDOW(TCP/IP) \"Toinen\"\r\n"
                       "(Later) \"Myohemmin\"\r\n";
    const CLanguageTable table(WriteTranslationFile(tmp, "fi.txt", lines));
    ASSERT_TRUE(table.IsLoaded());

    const std::optional<WindowSection> section = FindWindowSection(table, "TCP/IP connection tester");
    ASSERT_TRUE(section.has_value());
    EXPECT_EQ(section->caption, "Yhteystesteri");
    struct Case {
        const char* text;
        std::optional<std::string> translated;
    };
    const Case cases[] = {
        {"Do you want to continue?", "Jatketaanko?"},   // the first item whose key begins it
        {"Port 23", "Portti"},                          // the key ends at its first digit
        {"Searching", std::nullopt},                    // another window's item
        {"Later", std::nullopt},                        // a later section of a matching caption
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TranslateWindowText(table, *section, c.text), c.translated) << c.text;

    EXPECT_FALSE(FindWindowSection(table, "TCP").has_value());
    EXPECT_FALSE(FindWindowSection(CLanguageTable(QString()), "TCP/IP connection tester").has_value());
}

} // namespace
