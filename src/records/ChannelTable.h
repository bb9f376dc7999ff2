#pragma once
// The channels of a record in 600 slots, all analog channels before all digital ones.

#include "records/AnalogChannel.h"
#include "records/DigitalChannel.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CComPort;
class CComtradeSampling;
struct PlayerChannelInfo;
class CProgressLogDlg;
struct ComtradeParseState;
struct RecordParseState;
struct RecordWriteState;

class CChannelTable {
public:
    static constexpr int kMaxChannels = 600;

    CChannelTable() = default;
    virtual ~CChannelTable() = default;
    CChannelTable(const CChannelTable&) = delete;
    CChannelTable& operator=(const CChannelTable&) = delete;

    void Reset();
    CAnalogChannel* AddAnalogChannel();
    CDigitalChannel* AddDigitalChannel();
    int FindFirstDigital() const;
    // Links the sampling and gives every channel its timing and sample memory; -1 keeps a count.
    bool InitChannels(CComtradeSampling& sampling, int analog, int digital);
    bool LockAll();
    void UnlockAll();
    bool PrepareChannels();
    bool LinearizeReciprocalChannels();
    bool FitComtradeRange();
    void ClearShownFlags();
    void ClearSelection();
    // Adds the channels of `other`, placed `offset` samples later, named after `prefix`.
    bool MergeFrom(const CChannelTable& other, int offset, const std::string& prefix);

    // Reading and writing configuration and data lines.
    bool ParseCountsLine(std::string_view line, ComtradeParseState& state);
    bool ParseChannelLine(std::string_view line, ComtradeParseState& state);
    bool ParseDataLine(std::string_view line, ComtradeParseState& state);
    // After the last sample: prepares and linearises the channels, unlocks them, data done.
    bool FinishData(ComtradeParseState& state);
    // One sample line of a relay's data reply: "k v1 .. vA w1 .. wD", each status word split by
    // its mask. False ends the read.
    bool ParseDeviceSampleLine(std::string_view line, RecordParseState& state, CProgressLogDlg* progress);
    bool WriteChannelLines(std::string& out) const;
    void WriteDataLine(std::string& out, int sample) const;

    // Signal player playback. Words per channel a record of `count` samples at `samplesPerCycle`
    // becomes at the player's 32 per cycle: 0 for a rate the player cannot take.
    static int PlayerSampleCount(int samplesPerCycle, int count);
    // Writes every analog channel that has a player channel into it; the caller holds the port
    // lock and has allocated the slot for PlayerSampleCount words.
    bool SendToPlayer(CComPort& port, int samplesPerCycle, std::vector<PlayerChannelInfo>& player,
                      CProgressLogDlg* progress);
    // One channel's raw samples as player words at 32 per cycle; false on a value that does not
    // fit 16 bits or a rate the player cannot take.
    static bool ResampleForPlayer(const PlayerChannelInfo& channel, const int32_t* raw, std::vector<uint16_t>& words,
                                  int count, int samplesPerCycle);

    CRecordChannel* Channel(int slot) const;
    CComtradeSampling* Sampling() const { return m_sampling; }
    int AnalogCount() const { return m_analogCount; }
    int DigitalCount() const { return m_digitalCount; }
    int Total() const { return m_total; }
    void SetCounts(int analog, int digital);

private:
    int FirstEmptySlot() const;

    CComtradeSampling* m_sampling = nullptr;
    uint32_t* m_timeTable = nullptr;
    int m_analogCount = 0;
    int m_digitalCount = 0;
    int m_total = 0;
    std::array<std::unique_ptr<CRecordChannel>, kMaxChannels> m_slots;
};
