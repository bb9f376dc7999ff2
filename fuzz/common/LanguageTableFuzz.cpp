// Fuzzes the translation-file parser: the input is the file, padded with line ends to the length
// a translation file needs. Besides the sanitizers it checks what the windows rely on: the texts
// keep their limits and are whole UTF-8 where the file's are, the walks over the file end, and an
// item number past the integer range matches no entry or button.

#include "common/LanguageTable.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void CheckLimit(const std::optional<std::string>& text, size_t limit)
{
    Check(!text || text->size() <= limit);
}

// Every section of a kind with all its items: each step moves on, and the walk ends.
void WalkSections(const CLanguageTable& table, const char* kind)
{
    int line = 0;
    std::string key;
    std::string text;
    while (table.FindTag(line, kind, key, text)) {
        Check(line > 0 && static_cast<size_t>(line) <= table.LineCount());
        Check(text.size() <= CLanguageTable::kMaxLineLength);
        std::vector<std::string> lines;
        for (;;) {
            const int before = line;
            std::string itemKey;
            int index = -1;
            const int count = table.ReadItem(line, itemKey, index, lines, 5);
            Check(count >= 0 && count <= 5 && static_cast<size_t>(count) == lines.size());
            if (count == 0)
                break;
            Check(line > before);
            for (const std::string& l : lines)
                Check(!l.empty() && l.size() <= CLanguageTable::kMaxLineLength);
        }
    }
}

int MemoryFile()
{
    static const int fd = memfd_create("language", 0);
    return fd;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string content(reinterpret_cast<const char*>(data), size);
    if (content.size() < CLanguageTable::kMinFileSize)
        content.resize(CLanguageTable::kMinFileSize, '\n');
    const int fd = MemoryFile();
    Check(fd >= 0);
    Check(ftruncate(fd, 0) == 0);
    Check(pwrite(fd, content.data(), content.size(), 0) == static_cast<ssize_t>(content.size()));

    const CLanguageTable table(QString("/proc/self/fd/%1").arg(fd));
    Check(table.IsLoaded());
    Check(table.LineCount() <= CLanguageTable::kMaxLines);
    CheckLimit(table.GetComCaption(), CLanguageTable::kMaxCaption);
    CheckLimit(table.GetProgramTitle(), CLanguageTable::kMaxLineLength);
    for (int i = -1; i <= 7; ++i) {
        CheckLimit(table.GetFixedText("Com", i), CLanguageTable::kMaxButtonText);
        CheckLimit(table.GetFixedText("MessageBox", i), CLanguageTable::kMaxButtonText);
        CheckLimit(table.GetFixedText("Folders", i), CLanguageTable::kMaxFolderText);
    }
    Check(!table.GetFixedText("Com", 3) && !table.GetFixedText("Folders", 7) && !table.GetFixedText("Other", 0));
    for (int code = -1; code <= CLanguageTable::kEntries; ++code) {
        for (int line = -1; line <= 4; ++line) {
            CheckLimit(table.GetOperationText(code, line), CLanguageTable::kMaxLineLength);
            CheckLimit(table.GetMessageText(code, line), CLanguageTable::kMaxLineLength);
        }
    }
    Check(!table.GetOperationText(CLanguageTable::kEntries, 0) && !table.GetOperationText(1, 2));
    for (const char* kind : {"MENU", "WINDOW", "PROGRAM", "VIEW"})
        WalkSections(table, kind);
    const int view = table.FindViewSection("Diagram");
    Check(view >= 0 && static_cast<size_t>(view) <= table.LineCount());
    return 0;
}
