#pragma once
// Recorded drawings compared with small golden call lists in tests/data/model/. A list may hold
// comment lines beginning "#", which a test writes between the drawings it records. With the
// environment variable ZOLT_WRITE_GOLDEN set, a differing list is written anew instead (to be
// read and checked by hand before it is committed).

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cstdlib>
#include <string>

inline ::testing::AssertionResult MatchesGolden(const std::string& recorded, const QString& name)
{
    const QString path = TestDataPath("model/" + name);
    QFile file(path);
    std::string golden;
    if (file.open(QIODevice::ReadOnly))
        golden = file.readAll().toStdString();
    file.close();
    if (golden == recorded)
        return ::testing::AssertionSuccess();
    if (std::getenv("ZOLT_WRITE_GOLDEN") && file.open(QIODevice::WriteOnly)) {
        file.write(recorded.data(), static_cast<qint64>(recorded.size()));
        return ::testing::AssertionFailure() << "wrote " << path.toStdString();
    }
    return ::testing::AssertionFailure() << path.toStdString() << " differs; recorded:\n" << recorded;
}
