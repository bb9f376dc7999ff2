#pragma once
// The records a simulated relay holds as the oracle of a record read from it: the scale factor
// and the digital channels its reply lines stand for, and every channel and sample compared.

#include "records/DigitalChannel.h"
#include "records/DistRecord.h"

#include "device/SimRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

// The scale factor a relay channel line stands for, from its fields: a x 2^n x 10^-decimals.
inline double ExpectedFactor(const sim::SimAnalogChannel& c)
{
    const double decimals[] = {1, 0.1, 0.01, 0.001};
    return std::ldexp(c.a, c.exponent) * (c.decimals >= 1 && c.decimals <= 3 ? decimals[c.decimals] : 1.0);
}

// The digital channels a status word stands for: each set mask bit with the next label.
struct ExpectedDigital {
    std::string name;
    size_t word;
    int bit;
    int normal;
};

inline std::vector<ExpectedDigital> ExpectedDigitals(const sim::SimRecord& record)
{
    std::vector<ExpectedDigital> channels;
    for (size_t w = 0; w < record.status.size(); ++w) {
        const sim::SimStatusWord& word = record.status[w];
        size_t label = 0;
        for (int bit = 0; bit < 32 && word.withLabels; ++bit) {
            if ((word.mask >> bit & 1u) != 0 && label < word.labels.size())
                channels.push_back({word.labels[label++], w, bit, static_cast<int>(word.normal >> bit & 1u)});
        }
    }
    return channels;
}

// Every channel and sample of the record read against the relay's own: names, units, raw values
// and scaled values (a reciprocal channel, linearised after the read, to the relative precision
// of its new scaling). A record saved and opened again has its scaling factors to the file's
// relative precision `savedPrecision`, and its status bits as channels of their own.
inline void ExpectSameRecord(const CDistRecord& read, const sim::SimRecord& stored, double savedPrecision = 0)
{
    const CChannelTable& channels = read.config.channels;
    const std::vector<ExpectedDigital> digitals = ExpectedDigitals(stored);
    ASSERT_EQ(channels.AnalogCount(), static_cast<int>(stored.analog.size()));
    ASSERT_EQ(channels.DigitalCount(), static_cast<int>(digitals.size()));
    ASSERT_EQ(read.config.sampling.SampleCount(), stored.samples);
    EXPECT_DOUBLE_EQ(read.config.sampling.GetInterval(0), std::trunc(1e6 / stored.rateHz + 0.5));
    EXPECT_EQ(read.config.sampling.TriggerIndex(), stored.preTrigger - 1);
    for (size_t c = 0; c < stored.analog.size(); ++c) {
        const sim::SimAnalogChannel& s = stored.analog[c];
        const CRecordChannel* channel = channels.Channel(static_cast<int>(c));
        ASSERT_NE(channel, nullptr);
        SCOPED_TRACE(s.name);
        EXPECT_EQ(channel->name, s.name);
        EXPECT_EQ(channel->unit, s.unit);
        const double factor = ExpectedFactor(s);
        for (int k = 0; k < stored.samples; ++k) {
            const int32_t raw = stored.Analog(c, k);
            if (s.kind == 1) {
                const double expected = factor / raw;
                ASSERT_NEAR(channel->ScaledSamples()[k], expected, std::fabs(expected) * std::max(1e-6, savedPrecision))
                    << "sample " << k;
            } else {
                ASSERT_EQ(channel->StoredSamples()[k], raw) << "sample " << k;
                if (savedPrecision == 0) {
                    ASSERT_DOUBLE_EQ(channel->ScaledSamples()[k], factor * raw) << "sample " << k;
                } else {
                    ASSERT_NEAR(channel->ScaledSamples()[k], factor * raw, std::fabs(factor * raw) * savedPrecision)
                        << "sample " << k;
                }
            }
        }
    }
    for (size_t d = 0; d < digitals.size(); ++d) {
        const ExpectedDigital& e = digitals[d];
        const auto* channel = dynamic_cast<const CDigitalChannel*>(channels.Channel(static_cast<int>(stored.analog.size() + d)));
        ASSERT_NE(channel, nullptr);
        SCOPED_TRACE(e.name);
        EXPECT_EQ(channel->name, e.name);
        if (savedPrecision == 0) {
            EXPECT_EQ(channel->bitIndex, e.bit);
        }
        EXPECT_EQ(channel->normalState, e.normal);
        for (int k = 0; k < stored.samples; ++k)
            ASSERT_EQ(channel->StoredSamples()[k], static_cast<int32_t>(stored.Status(e.word, k) >> e.bit & 1u))
                << "sample " << k;
    }
}
