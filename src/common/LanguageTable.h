#pragma once
// The user-interface translation table: one UTF-8 file of the "Language" folder, chosen by the
// setting "Language", that replaces menu texts, dialog captions and control texts, the progress
// window's captions, titles and buttons, the message catalog's texts and button labels, the
// caption view's folder buttons and some page labels. Unloaded (no file, a short or unreadable
// one), every lookup gives nothing and the built-in texts stay. Read-only once constructed.

#include <QString>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CLanguageTable {
public:
    // The application's table, reached by the progress window, the message box and the views.
    static const CLanguageTable* Current();
    static void SetCurrent(const CLanguageTable* table);

    static constexpr size_t kMinFileSize = 1000;
    static constexpr size_t kMaxLines = 1200;
    static constexpr int kEntries = 40;
    static constexpr size_t kPoolSize = 8192;
    static constexpr size_t kMaxLineLength = 255;
    static constexpr size_t kMaxCaption = 127;
    static constexpr size_t kMaxButtonText = 63;
    static constexpr size_t kMaxFolderText = 15;

    // Loads the file; a missing, short or unreadable one leaves the table unloaded.
    explicit CLanguageTable(const QString& path);
    // The table of the setting "Language" (section "Settings"), in the program's "Language" folder.
    static CLanguageTable FromSettings();

    bool IsLoaded() const { return m_loaded; }

    // Lookups of the fixed sections; UTF-8 texts, nothing when absent or not loaded.
    std::optional<std::string> GetOperationText(int code, int line) const;
    std::optional<std::string> GetComCaption() const;
    std::optional<std::string> GetFixedText(std::string_view section, int index) const;
    std::optional<std::string> GetMessageText(int code, int line) const;
    std::optional<std::string> GetProgramTitle() const;

    // Walking the file. Line indexes count the used lines; a result of 0 means "none".
    int FindViewSection(std::string_view name) const;
    bool FindTag(int& line, std::string_view kind, std::string& key, std::string& text) const;
    // Reads the next item of the section at `line`: its key, its index (unchanged when the
    // identifier has no digit) and up to `count` text lines. Returns the number of lines read;
    // 0 at the end of the section or on a line that does not fit.
    int ReadItem(int& line, std::string& key, int& index, std::vector<std::string>& lines, int count) const;

    size_t LineCount() const { return m_lines.size(); }

private:
    struct FixedSection {
        std::optional<std::string> caption;
        std::array<std::optional<std::string>, 7> fixed;  // button texts 0-2 or folder texts 0-6
        struct Entry {
            size_t start = 0;  // in the pool
            size_t lines = 0;
        };
        std::array<std::optional<Entry>, kEntries> entries;
        std::string pool;
    };

    CLanguageTable() = default;
    void Load(const QByteArray& content);
    void LoadFixedSection(std::string_view name, FixedSection& section, size_t fixedCount, size_t fixedLimit,
                          std::string_view fixedKey);
    static std::optional<std::string> EntryLine(const FixedSection& section, int code, int line);
    const FixedSection* Fixed(std::string_view name) const;

    bool m_loaded = false;
    std::vector<std::string> m_lines;
    FixedSection m_com;
    FixedSection m_messageBox;
    FixedSection m_folders;
    std::optional<std::string> m_programTitle;
};

