#pragma once
// A text from the device or the caller as part of one file name: its first blank becomes '_'
// when asked, and so does anything that could make it reach outside the folder.

#include <QString>

#include <string_view>

inline QString FileNamePart(std::string_view utf8, bool firstBlank)
{
    QString part = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    if (firstBlank) {
        const qsizetype blank = part.indexOf(u' ');
        if (blank >= 0)
            part[blank] = u'_';
    }
    for (QChar& c : part) {
        if (c == u'/' || c == u'\\' || c.unicode() < 0x20 || c == u':')
            c = u'_';
    }
    return part;
}
