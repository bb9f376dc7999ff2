#pragma once
// A window's texts in the translation table: the TAG_WINDOW section that translates a window is
// the first whose key begins the window's caption; within it, a text is replaced by the first
// line of the first item whose key begins that text. Dialog translation renames controls this
// way; texts that a window shows without a control of its own (a question it asks) go the same way.

#include <optional>
#include <string>
#include <string_view>

class CLanguageTable;

struct WindowSection {
    int line = 0;            // the line just after the section line: where its items start
    std::string caption;     // the section's text, the window's translated caption
};

std::optional<WindowSection> FindWindowSection(const CLanguageTable& table, std::string_view caption);

// `text` as the section translates it; nothing when no item's key begins it.
std::optional<std::string> TranslateWindowText(const CLanguageTable& table, const WindowSection& section,
                                               std::string_view text);
