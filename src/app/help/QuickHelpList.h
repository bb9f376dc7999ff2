#pragma once
// The lines of the Quick Help window, from the text file "REzeda.riz": every CR ends a line, LF
// bytes are left out, every other byte is one character of the line. Bytes after the last CR
// make no line. The file is 7-bit text; a byte above 127 is shown as the Latin-1 character of
// that code.

#include <QString>
#include <QStringList>

#include <string_view>

class CQuickHelpList {
public:
    static constexpr const char* kFileName = "REzeda.riz";

    static QStringList SplitLines(std::string_view bytes);

    // The file found with the program's data; false when there is none or it cannot be read,
    // and the lines are then empty.
    bool Load();
    const QStringList& Lines() const { return m_lines; }
    void Clear() { m_lines.clear(); }

    // The message for a file that cannot be read.
    static QString FileError();

private:
    QStringList m_lines;
};
