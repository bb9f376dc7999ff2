#pragma once
// Helpers of the record-file tests: pairs written into a temporary folder, loading, the texts of
// the messages shown, and the outside files of ../shared/testdata.

#include "records/Recorder.h"

#include "FakeHost.h"
#include "TempFolder.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <string>
#include <vector>

inline QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

inline bool Load(CRecorder& recorder, const QString& cfgPath, const QString& datPath)
{
    QFile cfg(cfgPath);
    if (!cfg.open(QIODevice::ReadOnly))
        return false;
    return recorder.LoadComtrade(cfg, datPath, nullptr);
}

// A pair made in a temporary folder from the texts given.
struct Pair {
    TempFolder folder;
    QString cfg = folder.File("r.cfg");
    QString dat = folder.File("r.dat");
    Pair(const QByteArray& cfgText, const QByteArray& datText)
    {
        WriteAll(cfg, cfgText);
        WriteAll(dat, datText);
    }
};

inline std::vector<std::string> Texts(const FakeHost& host)
{
    std::vector<std::string> texts;
    for (const auto& m : host.Messages())
        texts.push_back(m.text);
    return texts;
}

inline QString Shared(const QString& name)
{
    return SharedTestDataPath(name);
}

// The outside files of the tests: skipped without ../shared, a failure in CI, which always has it.
#define REQUIRE_SHARED_DATA() REQUIRE_SHARED_TESTDATA("comtrade-jl")

// A 1999 configuration of one analog channel "I" (a = 2, limits -9..9) and one status channel
// around the given rate lines; the file type and multiplier lines are the last two.
inline QByteArray Cfg1999(const QByteArray& rates, const QByteArray& digital = "1,Trip,,,0\r\n")
{
    return "S,D,1999\r\n2,1A,1D\r\n1,I,,,A,2,0,0,-9,9,1,1,P\r\n" + digital + "50\r\n" + rates
        + "01/02/2020,10:00:00.000000\r\n01/02/2020,10:00:00.001250\r\nASCII\r\n1\r\n";
}

// Five samples 625 us apart for Cfg1999, analog 5 to 9.
inline const QByteArray kDat = "1,0,5,1\r\n2,625,6,0\r\n3,1250,7,1\r\n4,1875,8,0\r\n5,2500,9,1\r\n";
