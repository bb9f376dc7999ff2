#pragma once
// A translation file in a test's folder: the given lines, padded with comment lines to the 1000
// bytes below which the table ignores a file.

#include "TempFolder.h"

#include <QFile>
#include <gtest/gtest.h>

inline QString WriteTranslationFile(const TempFolder& folder, const QString& name, QByteArray lines)
{
    while (lines.size() < 1000)
        lines += ";\r\n";
    const QString path = folder.File(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(lines);
    return path;
}
