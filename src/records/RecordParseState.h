#pragma once
// The state of one read of a relay's record replies (a device read or a raw record pair), held by
// the caller and handed in with every line.

#include <array>
#include <cstdint>

// The sections of the info reply, by their tags.
enum class RecordInfoSection : uint8_t {
    Index = 0,    // "[Index]"
    Setting = 1,  // "[Setting]"
    Channels = 2, // "[Channels]"
    Status = 3,   // "[Status]"
    Trigger = 4,  // "[Trigger]"
    End = 5,      // "[END]"
    None = 255,   // before the first tag
};

struct RecordParseState {
    static constexpr int kMaxStatusWords = 8;  // 256 digital channels
    static constexpr int kMaxSampleCount = 256000;

    RecordInfoSection section = RecordInfoSection::None;
    int samplesParsed = 0;
    int analogAnnounced = 0;
    // DChnCnt x 32 until "[END]", then the digital channels created.
    int digitalAnnounced = 0;
    // Set by the caller: the first line clears the state and the channels' sample memory.
    bool initPending = true;
    bool infoDone = false;
    bool samplesDone = false;
    bool error = false;
    // The port converts the device's 7-bit character set: names, labels and units are converted.
    bool convertNames = false;
    int sampleCount = 0;
    int channelLines = 0;
    int analogSeen = 0;
    int digitalSeen = 0;
    // The status words of a sample line in the order of their "D" lines, each with the bits that
    // have a channel, so that each channel takes its own bit.
    std::array<uint32_t, kMaxStatusWords> masks{};
    int maskCount = 0;
    // "DChnCnt" itself: no more "D" lines than this are taken.
    int statusWordsAnnounced = 0;
    // The largest sample count the source can hold (a raw data file bounds it by its size),
    // checked before any sample memory is taken.
    int maxSamples = kMaxSampleCount;

    // Clears everything but what the caller set (character conversion, the sample bound).
    void Clear()
    {
        RecordParseState fresh;
        fresh.initPending = false;
        fresh.convertNames = convertNames;
        fresh.maxSamples = maxSamples;
        *this = fresh;
    }
};
