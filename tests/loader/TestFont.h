#pragma once
// The fixed font of the font converter's tests: DejaVu Sans Mono from fonts-dejavu-core, loaded
// into the application, so that glyph bytes do not depend on the fonts a machine has installed.
// Also the big-endian reading the font files' tests share.

#include <QByteArray>
#include <QFontDatabase>
#include <QString>
#include <QStringList>

#include <cstdint>

inline const QString kTestFontFile = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");

// The family of the loaded font; empty when it cannot be loaded.
inline QString TestFamily()
{
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(kTestFontFile);
        const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
        return families.isEmpty() ? QString() : families.front();
    }();
    return family;
}

inline uint32_t Be32(const QByteArray& b, qsizetype at)
{
    uint32_t v = 0;
    for (qsizetype i = 0; i < 4; ++i)
        v = v << 8 | static_cast<uint8_t>(b[at + i]);
    return v;
}
