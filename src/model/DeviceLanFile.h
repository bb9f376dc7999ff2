#pragma once
// The local text overrides of "Device.lan": lines of TAB-separated fields, of which those that
// begin with a TAB and "dbItem_" followed by an item's name give that item's label (field 5) and
// description (field 8). Fields count from the empty one before the first TAB as field 1.
//
// A line belongs to the item whose name it carries whole: "dbItem_I>>" is no line of "I>".
// The first line of a name wins.

#include <QString>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class CDeviceLanFile {
public:
    // A larger file is not read.
    static constexpr qint64 kLargestFile = 16 * 1024 * 1024;

    struct Texts {
        std::optional<std::string> label;
        std::optional<std::string> description;
    };

    // Reads the file; its number of lines, 0 when it is missing, empty, too large or unreadable
    // (what was loaded before is dropped either way).
    int Load(const QString& path);
    // The same from the file's bytes.
    int LoadText(std::string_view text);
    void Clear();

    bool IsLoaded() const { return m_lineCount > 0; }
    int LineCount() const { return m_lineCount; }

    // The texts that the first line of that item replaces: a non-empty field 5 as the label,
    // a field 8 of more than one character as the description. None without a line.
    std::optional<Texts> Find(std::string_view name) const;

private:
    int m_lineCount = 0;
    std::unordered_map<std::string, Texts> m_items;
};
