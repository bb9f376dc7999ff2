// The info reply of a relay's record: sections of keyed lines, channel lines and the trigger.

#include "records/RecordConfig.h"

#include "common/ProgressLogDlg.h"
#include "records/RecordParseState.h"
#include "records/ChannelFields.h"
#include "records/RecordReadMessages.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// A tag matches as the beginning of a line, so text after the closing bracket does no harm.
struct SectionTag {
    std::string_view tag;
    RecordInfoSection section;
};

constexpr std::array kSectionTags{
    SectionTag{"[Index]", RecordInfoSection::Index},       SectionTag{"[Setting]", RecordInfoSection::Setting},
    SectionTag{"[Channels]", RecordInfoSection::Channels}, SectionTag{"[Status]", RecordInfoSection::Status},
    SectionTag{"[Trigger]", RecordInfoSection::Trigger},   SectionTag{"[END]", RecordInfoSection::End},
};

// The keys of each section in the order they are tried, so that a key that begins another is
// tested first.
enum SettingKey { kAChnCnt, kDChnCnt, kChnSize, kTime, kDt, kPreTrig };
// These values are positions in kTriggerKeys, as those of SettingKey are in kSettingKeys; an enum
// and its array must be changed together.
enum TriggerKey { kPreTrigIndex, kTrigTime };
constexpr std::array<std::string_view, 1> kIndexKeys{"SetCnt"};
constexpr std::array<std::string_view, 6> kSettingKeys{"AChnCnt", "DChnCnt", "ChnSize", "Time", "dt", "PreTrig"};
constexpr std::array<std::string_view, 1> kStatusKeys{"Status"};
constexpr std::array<std::string_view, 2> kTriggerKeys{"PreTrigIndex", "TrigTime"};

// Returns the position of the first key that begins the line, or -1. Nothing is asked of the
// character after the key, so a longer word with the same beginning matches as well.
template <std::size_t N>
int MatchKey(std::string_view line, const std::array<std::string_view, N>& keys)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (line.starts_with(keys[i]))
            return static_cast<int>(i);
    }
    return -1;
}

// A relay's number truncated toward zero and held within [low, high].
int64_t Truncated(double value, int64_t low, int64_t high)
{
    // Only NaN differs from itself; it is taken as the lower bound.
    if (!(value == value))
        return low;
    const double t = std::trunc(value);
    // The bounds are compared as doubles before the cast, because casting a double outside the
    // integer's range is undefined. With bounds 1 and 256000, 7.9 gives 7 and 0.5 gives 1.
    return t < static_cast<double>(low) ? low : t > static_cast<double>(high) ? high : static_cast<int64_t>(t);
}

void Log(CProgressLogDlg* progress, std::string_view text)
{
    if (progress != nullptr)
        progress->AddLine(text);
}

// Always returns false, so that a caller can log, mark the read as failed and leave in one
// statement.
bool Fail(RecordParseState& state, CProgressLogDlg* progress, RecordReadMessage message)
{
    LogRecordReadMessage(progress, message);
    state.error = true;
    return false;
}

// The blank-separated words of a text.
std::vector<std::string_view> Words(std::string_view text)
{
    // The words are views into the text handed in and are valid only as long as it is.
    std::vector<std::string_view> words;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t start = text.find_first_not_of(" \t", pos);
        if (start == std::string_view::npos)
            break;
        // The last word has no blank after it; the search then gives npos, which the minimum turns
        // into the end of the text.
        const std::size_t end = std::min(text.find_first_of(" \t", start), text.size());
        words.push_back(text.substr(start, end - start));
        pos = end;
    }
    return words;
}

bool ReadUnsigned64(std::string_view word, uint64_t& value)
{
    unsigned long long v = 0;
    // The word is copied because sscanf needs a terminating zero, which a view lacks. Twenty
    // decimal digits are enough for the largest 64-bit number; on failure value keeps what it had.
    if (std::sscanf(std::string(word).c_str(), "%20llu", &v) != 1)
        return false;
    value = v;
    return true;
}

} // namespace

// The number returned has a meaning only together with the section, since each section counts its
// keys from 0. Sections without keys give -1.
int CRecordConfig::FindInfoKey(std::string_view line, RecordInfoSection section)
{
    switch (section) {
    case RecordInfoSection::Index: return MatchKey(line, kIndexKeys);
    case RecordInfoSection::Setting: return MatchKey(line, kSettingKeys);
    case RecordInfoSection::Status: return MatchKey(line, kStatusKeys);
    case RecordInfoSection::Trigger: return MatchKey(line, kTriggerKeys);
    default: return -1;
    }
}

std::string_view CRecordConfig::SkipInfoKey(std::string_view line)
{
    // Everything after the first blank is the value, later blanks included, as a time stamp may
    // need: "dt 0.5" gives "0.5". A line without a blank gives an empty view.
    const std::size_t blank = line.find(' ');
    return blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
}

bool CRecordConfig::GetInfoValue(std::string_view line, double& value)
{
    const std::string_view rest = SkipInfoKey(line);
    return !rest.empty() && std::sscanf(std::string(rest).c_str(), "%lG", &value) == 1;
}

// Takes one line at a time; the section remembered in the state decides how it is read. False is
// returned only with state.error set, and true also covers lines that were ignored.
bool CRecordConfig::ParseInfoLine(std::string_view line, RecordParseState& state, CProgressLogDlg* progress)
{
    if (line.starts_with('[')) {
        for (const SectionTag& t : kSectionTags) {
            if (!line.starts_with(t.tag))
                continue;
            state.section = t.section;
            // The end tag is not logged; it closes the reply by checking and setting up what the
            // earlier lines collected.
            if (t.section == RecordInfoSection::End)
                return FinishInfo(state, progress);
            Log(progress, line);
            return true;
        }
    }
    // A bracketed line with an unknown tag also gets here and is read as part of the current
    // section. Lines before the first tag, in "[Index]" or after "[END]" are accepted without
    // effect.
    switch (state.section) {
    case RecordInfoSection::Setting:
        return ParseSettingKey(FindInfoKey(line, state.section), line, state);
    case RecordInfoSection::Channels:
        return ParseChannelInfoLine(line, state, progress);
    case RecordInfoSection::Status:
        if (FindInfoKey(line, state.section) >= 0 && !ParseStatusLine(line, progress)) {
            state.error = true;
            return false;
        }
        return true;
    case RecordInfoSection::Trigger:
        return ParseTriggerKey(FindInfoKey(line, state.section), line, state);
    default:
        return true;
    }
}

bool CRecordConfig::ParseSettingKey(int key, std::string_view line, RecordParseState& state)
{
    if (key < 0)
        return true;
    double value = 0;
    // A missing or unreadable number counts as 0, which the check of the sample count below then
    // refuses.
    if (!GetInfoValue(line, value))
        value = 0;
    // Both keys write to rate entry 0, so whichever comes first has to create it.
    if ((key == kChnSize || key == kDt) && sampling.RateCount() == 0)
        sampling.SetRateCount(1);
    switch (key) {
    case kAChnCnt:
        state.analogAnnounced = static_cast<int>(Truncated(value, 0, 1 << 20));
        break;
    case kDChnCnt:
        // The cap of 2^20 keeps the product with 32 within an int. Two words announce up to 64
        // digital channels; FinishInfo replaces that figure with the real one.
        state.statusWordsAnnounced = static_cast<int>(Truncated(value, 0, 1 << 20));
        state.digitalAnnounced = state.statusWordsAnnounced * 32;
        break;
    case kChnSize: {
        // Written as !(value > 0) so that NaN is refused along with 0 and negative numbers.
        if (value > RecordParseState::kMaxSampleCount || !(value > 0) || value > state.maxSamples) {
            ShowRecordReadError("Incorrect sample count!");
            state.error = true;
            return false;
        }
        const int count = static_cast<int>(Truncated(value, 1, RecordParseState::kMaxSampleCount));
        // A rate set by an earlier "dt" line is carried over. The entry takes the count less one:
        // 1200 samples give 1199.
        const CComtradeSampling::RateEntry* entry = sampling.Entry(0);
        sampling.SetRateEntry(0, entry ? entry->rate : 0, count - 1);
        state.sampleCount = count;
        break;
    }
    case kDt:
        // The interval is stored in millionths, rounded to a whole number, while the rate comes
        // from the unrounded value: 0.0005 gives 500 and a rate of 2000.
        sampling.SetInterval(0, std::trunc(value * 1000000.0 + 0.5));
        sampling.SetRate(0, 1.0 / value);
        break;
    default:
        break;  // "Time" and "PreTrig" are read but not used
    }
    return true;
}

bool CRecordConfig::ParseTriggerKey(int key, std::string_view line, RecordParseState& state)
{
    if (key == kPreTrigIndex) {
        double value = 0;
        if (!GetInfoValue(line, value))
            value = 0;
        // The stored index is one lower than the number sent: 240 becomes 239. A missing number
        // becomes -1, the value FinishInfo also sets for an index past the record.
        sampling.SetTriggerIndex(static_cast<int>(Truncated(value, -1, INT32_MAX)) - 1);
    } else if (key == kTrigTime && !triggerTime.ParseDeviceTime(SkipInfoKey(line))) {
        ShowRecordReadError("Time stamp error!");
        state.error = true;
        return false;
    }
    return true;
}

bool CRecordConfig::ParseStatusLine(std::string_view line, CProgressLogDlg* progress)
{
    long first = 0, second = 0;
    // The line passes if both numbers are there and the first is not below the second: "Status 3
    // 1" passes, "Status 1 3" does not. They are compared as signed 16-bit values, so 40000 counts
    // as -25536. The caller sets the error flag, as the state isn't handed in here.
    if (std::sscanf(std::string(line).c_str(), "Status %6ld %6ld", &first, &second) == 2
        && static_cast<int16_t>(first) >= static_cast<int16_t>(second))
        return true;
    LogRecordReadMessage(progress, RecordReadMessage::NoRecord);
    return false;
}

bool CRecordConfig::ParseChannelInfoLine(std::string_view line, RecordParseState& state, CProgressLogDlg* progress)
{
    if (line.starts_with('A')) {
        ++state.channelLines;
        // The announced count starts at 0, so an "A" line that arrives before "AChnCnt" fails as
        // well.
        if (state.analogSeen >= state.analogAnnounced)
            return Fail(state, progress, RecordReadMessage::AnalogInfo);
        CAnalogChannel* channel = channels.AddAnalogChannel();
        if (channel == nullptr)
            return Fail(state, progress, RecordReadMessage::AnalogInfo);
        channel->ParseDeviceLine(line, state.convertNames);
        ++state.analogSeen;
        return true;
    }
    // Three limits apply: the channels created so far, the words announced and the size of the
    // masks array, which the last one keeps from being overrun.
    if (line.starts_with('D')) {
        ++state.channelLines;
        // A status word line more than "DChnCnt" announced would be read into channels the count
        // never named.
        if (channels.DigitalCount() >= state.digitalAnnounced || state.maskCount >= state.statusWordsAnnounced
            || state.maskCount >= RecordParseState::kMaxStatusWords)
            return Fail(state, progress, RecordReadMessage::DigitalInfo);
        if (!ParseDigitalInfoLine(line, state))
            return Fail(state, progress, RecordReadMessage::DigitalInfo);
        // Counts "D" lines, not channels; one line can create up to 32 channels.
        ++state.digitalSeen;
    }
    return true;
}

bool CRecordConfig::ParseDigitalInfoLine(std::string_view line, RecordParseState& state)
{
    // So short a line is accepted but adds neither a channel nor a mask.
    if (line.size() < 4)
        return true;
    const std::size_t labelsAt = line.find("LAB: ");
    // Without labels labelsAt is npos, and substr then takes the whole line. The third word is the
    // mask of used bits, the fourth their normal states; a missing one stays 0.
    const std::vector<std::string_view> fields = Words(line.substr(0, labelsAt));
    uint64_t mask = 0, normal = 0;
    if (fields.size() >= 3)
        ReadUnsigned64(fields[2], mask);
    if (fields.size() >= 4)
        ReadUnsigned64(fields[3], normal);
    const auto word = static_cast<uint32_t>(mask);
    const auto normalWord = static_cast<uint32_t>(normal);

    uint32_t split = 0;
    if (labelsAt != std::string_view::npos) {
        const std::vector<std::string_view> labels = Words(line.substr(labelsAt + 5));
        std::size_t next = 0;
        bool missing = false;
        // Labels are handed out to the set bits only, lowest first. Mask 5 with two labels makes
        // channels for bits 0 and 2; normal word 4 gives them normal states 0 and 1, and split
        // ends as 5.
        for (int bit = 0; bit < 32; ++bit) {
            if ((word >> bit & 1u) == 0)
                continue;
            // With too few labels the channels made so far stay, the remaining bits are left out
            // of split, and the line still counts as read after the message.
            if (next >= labels.size()) {
                missing = true;
                break;
            }
            CDigitalChannel* channel = channels.AddDigitalChannel();
            if (channel == nullptr)
                return false;
            channel->bitIndex = bit;
            channel->normalState = static_cast<int>(normalWord >> bit & 1u);
            channel->name = DeviceChannelText(labels[next++], state.convertNames, CRecordChannel::kMaxName);
            split |= 1u << bit;
        }
        if (missing)
            ShowRecordReadError("Digital channel labels missing!");
    }
    // Only the bits that have a channel are split off the word, so that each channel takes its own.
    state.masks[static_cast<std::size_t>(state.maskCount++)] = split;
    return true;
}

// The checks that need several sections wait until here, so the sections may come in any order as
// far as these are concerned.
bool CRecordConfig::FinishInfo(RecordParseState& state, CProgressLogDlg* progress)
{
    // The announced 32 per word gives way to the channels that were really created, and this has
    // to happen before the total is checked: 2 words with 40 labelled bits count as 40, not 64.
    state.digitalAnnounced = channels.DigitalCount();
    const int total = state.analogAnnounced + state.digitalAnnounced;
    if (total < 1 || total > 256)
        return Fail(state, progress, RecordReadMessage::ChannelCount);
    // An index past the record would time the trigger past the end of the time table.
    if (sampling.TriggerIndex() >= state.sampleCount)
        sampling.SetTriggerIndex(-1);
    if (!channels.InitChannels(sampling, state.analogAnnounced, state.digitalAnnounced)) {
        LogRecordReadMessage(progress, RecordReadMessage::ChannelInit);
        state.error = true;
        return false;
    }
    // Built only now that the trigger index has been checked against the sample count. infoDone is
    // set last, so it stays false if any step before it failed.
    sampling.BuildTimeTable(false);
    ComputeStartTime();
    state.infoDone = true;
    return true;
}
