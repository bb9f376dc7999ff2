#pragma once
// A text of lines held in one UTF-16 string with a cached line count: one line per element of an
// item value, per log entry, per error. Lines are separated by CR (the class itself always writes
// CR LF); an LF alone separates nothing. The count is 1 + the number of CR characters, capped at
// kMaxLines, so an empty text has one empty line.

#include <cstddef>
#include <string>
#include <string_view>

class CTextLines {
public:
    static constexpr int kMaxLines = 4096;
    static constexpr std::size_t kMaxLineLength = 4095;

    CTextLines() = default;
    CTextLines(const CTextLines&) = default;
    CTextLines(CTextLines&&) = default;
    CTextLines& operator=(const CTextLines&) = default;
    CTextLines& operator=(CTextLines&&) = default;
    virtual ~CTextLines() = default;

    // Replace the whole text and recount. SetTextA widens each byte as Latin-1.
    void SetText(std::u16string_view text);
    void SetTextA(std::string_view text);
    void Assign(const CTextLines& other);

    int CountLines();
    const std::u16string& GetText() const { return m_text; }

    // Line n without its line break, at most kMaxLineLength characters (a longer line is cut
    // there); empty below 0 or past the last line.
    std::u16string GetLine(int n) const;

    // Overwrites lines n to n + k - 1 by the k lines of `text`, adding empty lines first when the
    // list is shorter; the other lines keep their place. Returns a copy of the new text. An index
    // below 0 or of kMaxLines or more changes nothing.
    std::u16string SetLine(int n, std::u16string_view text);

    // Removes line n; the text is rebuilt line by line, so an index outside the list only turns
    // its line breaks into CR LF. Always true.
    bool DeleteLine(int n);

    // Position in characters of the n-th occurrence of `text`, each search starting one character
    // behind the previous match; -1 when there are fewer, when n is below 1 or `text` is empty.
    int FindNth(std::u16string_view text, int n) const;

    // Writes line n of the multi-line text `source` into the list when the two lines differ.
    void UpdateLine(std::u16string_view source, int n);

private:
    int Count() const;
    void SetCount(int count);

    std::u16string m_text;
    int m_count = 0; // 0: not counted yet
};
