#pragma once
// The outside reader of record pairs (tests/data/records/read_comtrade.py, written from the file
// format alone) run on a pair, and the comparison of what it read with the record model.

#include "records/RecordConfig.h"

#include <QJsonObject>
#include <QString>

// What the reader made of the pair; an empty object (and a test failure) when it could not run.
// Without python3 the calling test skips, or fails in CI.
QJsonObject ReadWithOutsideReader(const QString& cfg, const QString& dat, bool& skipped);

// Every channel's values and every sample's time agree; `tolerance` is relative to the channel's
// largest magnitude, plus half a step of the reader's scaling for rounded raw values.
void ExpectSameRecord(const CRecordConfig& config, const QJsonObject& outside, double tolerance);

#define READ_WITH_OUTSIDE_READER(var, cfg, dat)                                                      \
    bool var##Skipped = false;                                                                       \
    const QJsonObject var = ReadWithOutsideReader(cfg, dat, var##Skipped);                           \
    if (var##Skipped)                                                                                \
        GTEST_SKIP() << "python3 is not installed";                                                  \
    ASSERT_FALSE(var.isEmpty())
