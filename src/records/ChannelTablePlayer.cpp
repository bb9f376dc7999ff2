/*
 * Turns the analog channels of a record into 16-bit player words at 32 per cycle and writes them
 * to the device over the port. SendToPlayer pairs each analog channel with a player channel by
 * name, fills in the scaling, has ResampleForPlayer build the words and sends them before turning
 * to the next channel. ResampleForPlayer copies, interpolates or averages by the sample rate, and
 * each path passes its values through one CRecordWordCoder. PlayerSampleCount decides which rates
 * are accepted, and the rest relies on that decision.
 */
#include "records/ChannelTable.h"

#include "comm/ComPort.h"
#include "common/FormatText.h"
#include "common/Host.h"
#include "common/MessageCatalog.h"
#include "common/ProgressLogDlg.h"
#include "common/Utf8.h"
#include "platform/Pump.h"
#include "records/PlayerChannelInfo.h"
#include "records/ComtradeSampling.h"
#include "records/PlayerWord.h"

#include <algorithm>
#include <climits>

namespace {

constexpr int kPlayerRate = 32;
constexpr uint32_t kFailedWritePauseMs = 1000;

void Log(CProgressLogDlg* progress, const std::string& text)
{
    if (progress != nullptr)
        progress->AddLine(text);
}

// The words of one channel as the player codes record values.
class CRecordWordCoder {
public:
    CRecordWordCoder(const PlayerChannelInfo& channel, std::vector<uint16_t>& words) : m_channel(channel), m_words(words) {}

    bool Add(double raw)
    {
        // The record's a and b give the value, and the device offset comes off in the same step:
        // raw 10 with recordA 2, recordB 5 and deviceB 3 gives 22.
        const double aboveOffset = raw * m_channel.recordA + (m_channel.recordB - m_channel.deviceB);
        const PlayerWord word = CodePlayerWord(PlayerDeviceRaw(aboveOffset, m_channel.deviceA, m_channel.shift),
                                               m_channel.coarseFactor, PlayerCoding::Record);
        // The word is stored even when it overflowed, so after a false the vector ends with a word
        // that must not be sent.
        m_words.push_back(static_cast<uint16_t>(word.word));
        return !word.overflow;
    }

private:
    const PlayerChannelInfo& m_channel;
    std::vector<uint16_t>& m_words;
};

// Keeps each sample and adds one or three values between it and the next. With neighbours 0, 1, 4,
// 9 and c = 1, q1 is 1 and q2 is 2, which gives l = 2.25, h = 0.75 and g = 0.0625. The words for
// `up` 4 then come from 1, 1.5625, 2.25 and 3.0625, the squares of 1, 1.25, 1.5 and 1.75.
bool Interpolate(CRecordWordCoder& coder, const int32_t* x, int count, int up)
{
    for (int i = 0; i < count; ++i) {
        // The sample before the first counts as 0, and those past the end repeat the last one, so
        // no index leaves the array.
        const double p = i > 0 ? x[i - 1] : 0;
        const double c = x[i];
        const double x1 = x[std::min(i + 1, count - 1)];
        const double x2 = x[std::min(i + 2, count - 1)];
        const double q1 = (x1 - p) / 4;
        const double q2 = (x2 - c) / 4;
        const double l = x1 - (3 * q2 + q1) / 4;
        if (up == 2) {
            if (!coder.Add(c) || !coder.Add(l))
                return false;
            continue;
        }
        const double h = (q2 + q1) / 4;
        const double g = (q2 - q1) / 16;
        if (!coder.Add(c) || !coder.Add(l + g - h) || !coder.Add(l) || !coder.Add(l + h + g))
            return false;
    }
    return true;
}

// The mean of each whole group of `down` samples; a part group at the end is left out.
bool Decimate(CRecordWordCoder& coder, const int32_t* x, int count, int down)
{
    // Five samples with `down` 2 give two words, the same count as the integer division in
    // PlayerSampleCount.
    for (int group = 0; group + down <= count; group += down) {
        double sum = 0;
        for (int i = group; i < group + down; ++i)
            sum += x[i];
        if (!coder.Add(sum / down))
            return false;
    }
    return true;
}

} // namespace

int CChannelTable::PlayerSampleCount(int samplesPerCycle, int count)
{
    if (count < 0)
        return 0;
    // Counted in 64 bits because the factor 4 can pass the int range: 600000000 samples at 8 per
    // cycle would be 2400000000 words, which returns 0.
    int64_t words = 0;
    switch (samplesPerCycle) {
    case 32:
    case 20:  // played unchanged, one word per sample, at the player's rate
        words = count;
        break;
    case 16:
        words = int64_t{count} * 2;
        break;
    case 8:
        words = int64_t{count} * 4;
        break;
    default:
        // Above 32 only whole multiples can be averaged in equal groups: 64 gives groups of 2,
        // while 48 is refused. Zero and negative rates end here too.
        if (samplesPerCycle <= kPlayerRate || samplesPerCycle % kPlayerRate != 0)
            return 0;
        words = count / (samplesPerCycle / kPlayerRate);
    }
    return words <= INT_MAX ? static_cast<int>(words) : 0;
}

bool CChannelTable::ResampleForPlayer(const PlayerChannelInfo& channel, const int32_t* raw, std::vector<uint16_t>& words,
                                      int count, int samplesPerCycle)
{
    words.clear();
    const int expected = PlayerSampleCount(samplesPerCycle, count);
    // This test must come before the divisions below, since it also turns away a rate of 0.
    if (expected <= 0 || raw == nullptr || !(channel.deviceA != 0))
        return false;
    words.reserve(static_cast<size_t>(expected));
    CRecordWordCoder coder(channel, words);
    if (samplesPerCycle > kPlayerRate)
        return Decimate(coder, raw, count, samplesPerCycle / kPlayerRate);
    // Integer division gives 4 for a rate of 8, 2 for 16, and 1 for both 20 and 32, which is how
    // 20 per cycle reaches the plain copy.
    const int up = kPlayerRate / samplesPerCycle;
    if (up == 1) {
        for (int i = 0; i < count; ++i) {
            if (!coder.Add(raw[i]))
                return false;
        }
        return true;
    }
    return Interpolate(coder, raw, count, up);
}

bool CChannelTable::SendToPlayer(CComPort& port, int samplesPerCycle, std::vector<PlayerChannelInfo>& player,
                                 CProgressLogDlg* progress)
{
    // The transfer goes on whatever the relay answers to the password.
    port.SendCalibrationPassword(progress);
    const int count = m_sampling != nullptr ? m_sampling->SampleCount() : 0;
    if (PlayerSampleCount(samplesPerCycle, count) <= 0)
        return false;
    for (PlayerChannelInfo& channel : player)
        channel.used = false;
    std::vector<uint16_t> words;
    for (int slot = 0; slot < m_analogCount; ++slot) {
        CRecordChannel* record = Channel(slot);
        if (record == nullptr)
            continue;
        PlayerChannelInfo* target = FindPlayerChannelWithFallbacks(player, record->name);
        if (target == nullptr)
            continue;
        target->used = true;
        target->ApplyScaling();
        // ResampleForPlayer reads the record's scaling through the target, so both values must be
        // set before that call.
        target->recordA = record->a;
        target->recordB = record->b;
        const std::string prefix = target->memoryPrefix != 1 ? FormatText("%d:", target->memoryPrefix) : std::string();
        Log(progress, prefix + FormatText("%06X %s", static_cast<unsigned>(target->address), record->name.c_str()));
        Log(progress, FormatText(" a(dev)=%lG b(dev)=%lG", target->deviceA, target->deviceB));
        Log(progress, FormatText(" a(file)=%lG b(file)=%lG", target->recordA, target->recordB));
        Log(progress, FormatText("%d/cycle -> 32/cycle", samplesPerCycle));
        // A failure ends the whole transfer, and channels written earlier in the loop are not
        // taken back.
        if (!ResampleForPlayer(*target, record->RawSamples(), words, count, samplesPerCycle)) {
            Log(progress, "Scaling error! Please change the scaling setting of device!");
            IHost::Current().AskMessage(kMsgScalingError, 0, {Utf8ToUtf16(record->name)});
            return false;
        }
        if (port.WriteMemoryWords(target->memoryPrefix, target->address, words.data(), static_cast<int>(words.size()),
                                  progress) == 0) {
            Log(progress, "ERROR SENDING CHANNEL DATA!");
            platform::PumpFor(kFailedWritePauseMs);
            return false;
        }
    }
    return true;
}
