/*
 * Checks the record model against an independent reading of the same cfg and dat pair.
 * ReadWithOutsideReader runs a Python script on the pair and turns its standard output into a JSON
 * object; ExpectSameRecord then compares that object with the model, channel by channel and then
 * over the sample times. An empty object stands for a run that failed or was skipped, so a caller
 * has to stop there, as the macro in the header does.
 */
#include "OutsideReader.h"

#include "TempFolder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

QJsonObject ReadWithOutsideReader(const QString& cfg, const QString& dat, bool& skipped)
{
    skipped = false;
    if (QStandardPaths::findExecutable("python3").isEmpty()) {
        // Only a run outside CI may skip; in CI a missing interpreter fails, so the comparison
        // cannot drop out unnoticed.
        skipped = qEnvironmentVariable("CI") != "true";
        if (!skipped)
            ADD_FAILURE() << "python3 is missing";
        return {};
    }
    QProcess python;
    python.start("python3", {TestDataPath("records/read_comtrade.py"), cfg, dat});
    if (!python.waitForFinished(120000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0) {
        ADD_FAILURE() << "the outside reader failed: " << python.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

namespace {

double LargestMagnitude(const double* values, int count)
{
    double m = 0;
    for (int i = 0; i < count; ++i)
        m = std::max(m, std::fabs(values[i]));
    return m;
}

} // namespace

void ExpectSameRecord(const CRecordConfig& config, const QJsonObject& outside, double tolerance)
{
    const CChannelTable& channels = config.channels;
    const QJsonArray analog = outside["analog"].toArray();
    const QJsonArray digital = outside["digital"].toArray();
    ASSERT_EQ(analog.size(), channels.AnalogCount());
    ASSERT_EQ(digital.size(), channels.DigitalCount());
    const int count = config.sampling.SampleCount();
    for (int slot = 0; slot < channels.AnalogCount() + channels.DigitalCount(); ++slot) {
        const CRecordChannel& channel = *channels.Channel(slot);
        const bool isAnalog = slot < channels.AnalogCount();
        const QJsonObject theirs = (isAnalog ? analog[slot] : digital[slot - channels.AnalogCount()]).toObject();
        const QJsonArray values = theirs["values"].toArray();
        ASSERT_EQ(values.size(), count) << channel.name;
        const double step = isAnalog ? std::fabs(theirs["a"].toDouble()) : 0;
        // For a = 0.05 half a step allows 0.025 on top of the relative part; digital channels have
        // step 0.
        const double allowed = tolerance * LargestMagnitude(channel.ScaledSamples(), count) + step / 2 + 1e-12;
        int differing = 0;
        for (int k = 0; k < count && differing < 3; ++k) {
            const double mine = isAnalog ? channel.ScaledSamples()[k] : channel.StoredSamples()[k];
            // Negated so that NaN, for which the comparison is false, counts as a difference.
            if (!(std::fabs(mine - values[k].toDouble()) <= allowed)) {
                ++differing;
                ADD_FAILURE() << channel.name << " sample " << k << ": " << mine << " here, "
                              << values[k].toDouble() << " outside";
            }
        }
    }
    const QJsonArray times = outside["times"].toArray();
    ASSERT_EQ(times.size(), count);
    // Of 10000 samples 500 times are checked, at a stride of 20; fewer than 500 samples give a
    // stride of 1, since 0 would never end.
    for (int k = 0; k < count; k += std::max(1, count / 500)) {
        int64_t seconds = 0, microseconds = 0;
        ASSERT_TRUE(config.sampling.GetSampleTime(k, seconds, microseconds));
        EXPECT_NEAR(static_cast<double>(seconds * 1000000 + microseconds), times[k].toDouble(), 1.0) << "sample " << k;
    }
}
