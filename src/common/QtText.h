#pragma once
// Crossing between the program's texts (UTF-8 and UTF-16 standard strings, converted by its own
// rules) and Qt's strings at the user-interface boundary.

#include "common/Utf8.h"

#include <QString>

#include <string>
#include <string_view>

inline QString Utf16ToQString(std::u16string_view text)
{
    return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

inline QString Utf8ToQString(std::string_view utf8)
{
    return Utf16ToQString(Utf8ToUtf16(utf8));
}

inline std::u16string QStringToUtf16(const QString& text)
{
    return text.toStdU16String();
}

inline std::string QStringToUtf8(const QString& text)
{
    return Utf16ToUtf8(text.toStdU16String());
}
