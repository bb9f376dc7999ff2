/*
 * Looks up window captions and texts in a CLanguageTable: FindWindowSection yields the line where
 * a section's items start, and TranslateWindowText reads on from there.
 */
#include "common/WindowText.h"

#include "common/LanguageTable.h"

#include <vector>

std::optional<WindowSection> FindWindowSection(const CLanguageTable& table, std::string_view caption)
{
    int line = 0;
    std::string key, text;
    while (table.FindTag(line, "WINDOW", key, text)) {
        if (caption.starts_with(key))
            return WindowSection{line, text};
    }
    return std::nullopt;
}

std::optional<std::string> TranslateWindowText(const CLanguageTable& table, const WindowSection& section,
                                               std::string_view text)
{
    int line = section.line;
    std::string key;
    int index = 0;
    std::vector<std::string> lines;
    while (table.ReadItem(line, key, index, lines, 1) > 0) {
        // An empty key would begin every text. Table order decides, so an item "Open" placed
        // before "Open file" also takes the text "Open file".
        if (!key.empty() && text.starts_with(key))
            return lines.front();
    }
    return std::nullopt;
}
