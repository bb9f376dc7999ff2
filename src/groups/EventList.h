#pragma once
// The event log's rolling list, oldest first. Each line is kept as stored (the relay's line and,
// after a blank, the description found for its code) together with the relay's own line, by
// which an event that comes again is known whether or not its description was found the first
// time. The text of the list (lines joined by CR LF) never grows beyond kBufferChars: a line
// added to a full list pushes the oldest lines out first.

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

class CEventList {
public:
    // The buffers of the list hold this many UTF-16 characters.
    static constexpr std::size_t kBufferChars = 130000;

    // From a CR LF text such as a document holds, where the relay's lines are not known apart
    // from their descriptions. The newest lines are kept when the text is too long.
    void SetText(std::u16string_view text);
    std::u16string Text() const;

    int Count() const { return static_cast<int>(m_lines.size()); }
    bool IsEmpty() const { return m_lines.empty(); }
    std::size_t TextSize() const;
    const std::u16string& Line(int i) const { return m_lines[static_cast<std::size_t>(i)].stored; }
    std::vector<std::u16string> Lines() const;

    // An event already in the list: its relay line, or its whole stored line, is there.
    bool Contains(std::u16string_view relayLine, std::u16string_view stored) const;
    // Adds a line at the end; false (nothing added) for a line longer than the buffer.
    bool Append(std::u16string stored, std::u16string relayLine);
    // Replaces line i, keeping the bound (the oldest lines go, never line i itself).
    void Replace(int i, std::u16string stored, std::u16string relayLine);
    void DropFirst();
    // Drops the oldest lines until at most `count` are left.
    void KeepNewest(std::size_t count);
    void Clear();

private:
    struct Entry {
        std::u16string stored;
        std::u16string relay;
    };
    // Drops the oldest lines until `extra` more characters fit, keeping at least `keep` lines.
    void MakeRoom(std::size_t extra, std::size_t keep);

    std::deque<Entry> m_lines;
    std::size_t m_chars = 0; // the stored lines' characters, without the line ends
};
