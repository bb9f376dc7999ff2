#pragma once
// What the Log View window shows of a log file: its lines numbered "1.", "2.", ... with a tab
// before the text, leaving out every line that would give a text of 10 characters or fewer (it
// takes no number either). At most the first 4096 lines count, as a CTextLines holds them.
//
// Logs are written in UTF-8 (the progress window saves them so), and are read back as UTF-8;
// a file that is not valid UTF-8 (an old log in an 8-bit code page) is read as Latin-1, one
// character per byte, so that nothing is lost. The whole file is converted at once, so that no
// character is cut where a read block ends.

#include "common/TextLines.h"

#include <QString>
#include <QStringList>

#include <functional>

class CLogViewText {
public:
    static constexpr int kShortestShown = 11;

    // False when the file cannot be read; the text is then empty.
    bool LoadFile(const QString& path);
    void SetText(const QByteArray& bytes);

    const QString& GetTitle() const { return m_title; }
    CTextLines& GetLines() { return m_text; }

    // The numbered lines; `step` is called once per line of the text, before it is looked at.
    QStringList BuildList(const std::function<void()>& step = {});
    // Lines of the text (for the progress range).
    int CountLines() { return m_text.CountLines(); }

private:
    QString m_title;
    CTextLines m_text;
};
