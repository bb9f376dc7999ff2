/*
 * Owns a record's channels in a fixed row of slots, analog ones before digital ones, and takes
 * them from configuration lines through sample data to written output. ParseCountsLine sets what
 * ParseChannelLine then counts down, InitChannels gives the channels their timing and buffers, and
 * ParseDataLine passes samples on until FinishData prepares the whole. The sampling object and its
 * time table are only pointed to, so they must outlive their use here.
 */
#include "records/ChannelTable.h"

#include "records/ChannelFields.h"
#include "records/ComtradeDataReader.h"
#include "records/ComtradeParseState.h"
#include "records/ComtradeSampling.h"
#include "records/RecordErrors.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

// Destroys the channels, which makes pointers from Channel or the Add methods invalid. The
// sampling object and time table are not owned and are merely let go.
void CChannelTable::Reset()
{
    m_analogCount = m_digitalCount = m_total = 0;
    m_sampling = nullptr;
    m_timeTable = nullptr;
    for (auto& slot : m_slots)
        slot.reset();
}

// A slot out of range gives null just like an empty one, so callers need a single test.
CRecordChannel* CChannelTable::Channel(int slot) const
{
    return slot >= 0 && slot < kMaxChannels ? m_slots[static_cast<std::size_t>(slot)].get() : nullptr;
}

// Sets the counters only; no channel is created or removed.
void CChannelTable::SetCounts(int analog, int digital)
{
    m_analogCount = analog;
    m_digitalCount = digital;
    m_total = analog + digital;
}

int CChannelTable::FirstEmptySlot() const
{
    for (int i = 0; i < kMaxChannels; ++i) {
        if (!m_slots[static_cast<std::size_t>(i)])
            return i;
    }
    return -1;
}

int CChannelTable::FindFirstDigital() const
{
    for (int i = 0; i < kMaxChannels; ++i) {
        const CRecordChannel* channel = m_slots[static_cast<std::size_t>(i)].get();
        if (channel && channel->kind == kChannelDigital)
            return i;
    }
    return -1;
}

// Puts the channel into the first empty slot and, if a digital one stands before it, swaps the
// two: A0 D0 becomes A0 A1 D0. The swap moves only the owning pointers, so the returned address
// stays good. Null when the slots are full.
CAnalogChannel* CChannelTable::AddAnalogChannel()
{
    int slot = FirstEmptySlot();
    if (slot < 0)
        return nullptr;
    auto channel = std::make_unique<CAnalogChannel>();
    CAnalogChannel* added = channel.get();
    // Channels are numbered from 0 within their own kind, so the number is not the slot.
    added->number = m_analogCount++;
    m_total = m_analogCount + m_digitalCount;
    m_slots[static_cast<std::size_t>(slot)] = std::move(channel);
    const int digital = FindFirstDigital();
    if (digital >= 0 && digital < slot)
        std::swap(m_slots[static_cast<std::size_t>(slot)], m_slots[static_cast<std::size_t>(digital)]);
    return added;
}

CDigitalChannel* CChannelTable::AddDigitalChannel()
{
    const int slot = FirstEmptySlot();
    if (slot < 0)
        return nullptr;
    auto channel = std::make_unique<CDigitalChannel>();
    CDigitalChannel* added = channel.get();
    added->number = m_digitalCount++;
    m_total = m_analogCount + m_digitalCount;
    m_slots[static_cast<std::size_t>(slot)] = std::move(channel);
    return added;
}

// A negative count means that the present one is kept, and the total changes only when both are
// given. The first m_total slots must already hold channels. The time table is fetched first,
// because every channel is handed a pointer to it.
bool CChannelTable::InitChannels(CComtradeSampling& sampling, int analog, int digital)
{
    m_sampling = &sampling;
    m_timeTable = sampling.TimeTable();
    if (!m_timeTable) {
        ShowRecordInitError("Time stamp buffer not allocated!");
        return false;
    }
    if (analog >= 0)
        m_analogCount = analog;
    if (digital >= 0)
        m_digitalCount = digital;
    if (analog >= 0 && digital >= 0)
        m_total = analog + digital;
    for (int i = 0; i < m_total; ++i) {
        CRecordChannel* channel = Channel(i);
        if (!channel) {
            ShowRecordInitError("Empty channel!");
            return false;
        }
        channel->SetTiming(sampling.GetInterval(0) * 0.001, sampling.TriggerIndex(), m_timeTable);
        if (!channel->AllocSamples(sampling.SampleCount())) {
            ShowRecordInitError("Couldn't allocatate data buffer!");
            return false;
        }
    }
    return true;
}

// Goes on after a failure, so a false result can still leave other channels locked.
bool CChannelTable::LockAll()
{
    bool locked = true;
    for (auto& slot : m_slots) {
        if (slot && !slot->LockSamples())
            locked = false;
    }
    return locked;
}

void CChannelTable::UnlockAll()
{
    for (auto& slot : m_slots) {
        if (slot)
            slot->UnlockSamples();
    }
}

// Stops at the first missing or failing channel; those before it stay prepared.
bool CChannelTable::PrepareChannels()
{
    for (int i = 0; i < m_total; ++i) {
        CRecordChannel* channel = Channel(i);
        if (!channel || !channel->Prepare())
            return false;
    }
    return true;
}

namespace {

// The raw value that becomes the largest linear one: the raw minimum (1 for 0), so that no value
// leaves the 32-bit range. With a negative minimum that would no longer hold for the values nearer
// 0, so the smallest magnitude other than 0 takes its place.
double ReciprocalDivisor(CAnalogChannel& channel)
{
    // With no negative values the minimum is also the smallest magnitude, and no scan is needed.
    if (channel.rawMin >= 0)
        return channel.rawMin == 0 ? 1.0 : channel.rawMin;
    const int32_t* raw = channel.RawSamples();
    // Widened before the sign is changed, since the negative of -2147483648 does not fit 32 bits.
    int64_t smallest = -static_cast<int64_t>(channel.rawMin);
    for (int i = 0; i < channel.sampleCount; ++i) {
        const int64_t magnitude = raw[i] < 0 ? -static_cast<int64_t>(raw[i]) : raw[i];
        // For samples -500, 20, 0 and -3 the result goes from 500 through 20 to 3.
        if (magnitude != 0 && magnitude < smallest)
            smallest = magnitude;
    }
    return static_cast<double>(smallest);
}

} // namespace

// Rewrites a / raw + b as a product plus the same b, so the channel can be stored with a plain
// COMTRADE factor. Digital and linear channels are passed over, as is one whose samples cannot be
// locked.
bool CChannelTable::LinearizeReciprocalChannels()
{
    for (int i = 0; i < m_total; ++i) {
        auto* channel = dynamic_cast<CAnalogChannel*>(Channel(i));
        if (!channel || !channel->reciprocal || !channel->LockSamples())
            continue;
        const double d = ReciprocalDivisor(*channel);
        // Chosen so that the divisor itself becomes the largest sample. With a = 1000 and d = 4,
        // raw 4 becomes 2147483647 and raw 8 about half of that.
        const double newA = channel->a / (d * 2147483647.0);
        // The samples are converted while a still holds the old factor. Then a and the reciprocal
        // flag change together, so that Scale reads the new samples as a product.
        channel->RescaleReciprocal(channel->a, newA);
        channel->a = newA;
        channel->reciprocal = false;
        // The raw values are new, so what was prepared from the old ones has to be worked out
        // again.
        if (!channel->Prepare())
            return false;
    }
    return true;
}

// Brings analog samples into -99999 to 99998 by moving the excess into a. A channel that already
// fits keeps its samples and factor and only gets the new limits.
bool CChannelTable::FitComtradeRange()
{
    if (!LockAll())
        return false;
    for (int i = 0; i < m_total; ++i) {
        auto* channel = dynamic_cast<CAnalogChannel*>(Channel(i));
        if (!channel)
            continue;
        channel->minValue = -99999;
        channel->maxValue = 99998;
        if (channel->rawMin >= -99999 && channel->rawMax <= 99998)
            continue;
        // The larger magnitude of the two ends decides. With rawMin 0, rawMax 199996 and a = 0.5,
        // newA is 1.0 and the top sample becomes 99998. Working in double avoids overflow for the
        // lowest 32-bit value.
        const double m = std::max(std::fabs(static_cast<double>(channel->rawMin)), static_cast<double>(channel->rawMax));
        const double newA = channel->a * m * (1.0 / 99998);
        channel->RescaleSamples(channel->a, newA);
        channel->a = newA;
        // Both ranges are stale after rescaling, and the scaled one depends on the new a, so this
        // comes after the assignment.
        channel->ComputeRawMinMax();
        channel->ComputeScaledMinMax();
    }
    UnlockAll();
    return true;
}

void CChannelTable::ClearShownFlags()
{
    for (int i = 0; i < m_total; ++i) {
        if (CRecordChannel* channel = Channel(i))
            channel->ClearShown();
    }
}

// Covers all slots, also those beyond m_total, which ClearShownFlags does not reach.
void CChannelTable::ClearSelection()
{
    for (auto& slot : m_slots) {
        if (slot)
            slot->ClearShown();
    }
}

// Adds copies of the other table's channels, moved so that its sample j lands at j + offset here.
// Channels added before a failure stay in the table, so false does not mean that nothing changed.
bool CChannelTable::MergeFrom(const CChannelTable& other, int offset, const std::string& prefix)
{
    const int count = m_sampling ? m_sampling->SampleCount() : 0;
    const CRecordChannel* first = Channel(0);
    const int otherCount = other.m_sampling ? other.m_sampling->SampleCount() : 0;
    // The number of samples both records share. With 100 here and 80 there, offset 30 gives 70 and
    // offset -20 gives 60; below 1 they do not meet.
    const int overlap = offset < 0 ? std::min(otherCount + offset, count) : std::min(count - offset, otherCount);
    if (overlap < 1 || !first)
        return false;
    const std::string namePrefix = prefix.substr(0, 32);
    for (int i = 0; i < other.m_total; ++i) {
        const CRecordChannel* source = other.Channel(i);
        if (!source || (source->kind != kChannelAnalog && source->kind != kChannelDigital))
            continue;
        const std::string name = namePrefix + source->name;
        if (name.size() > CRecordChannel::kMaxName)
            return false;
        // This may move a digital channel to another slot, but first points to the channel object
        // itself and still holds.
        CRecordChannel* channel = source->kind == kChannelAnalog ? static_cast<CRecordChannel*>(AddAnalogChannel())
                                                                 : AddDigitalChannel();
        if (!channel || !channel->AllocSamples(count))
            return false;
        channel->a = source->a;
        channel->b = source->b;
        // The trigger position comes from this table's first channel, not from the source, because
        // the samples now lie on this table's time axis.
        channel->SetTiming(source->sampleInterval, first->triggerOffset, m_timeTable);
        channel->name = name;
        channel->phaseId = source->phaseId;
        channel->circuit = source->circuit;
        channel->unit = source->unit;
        channel->LockSamples();
        int32_t* to = channel->RawSamples();
        const int32_t* from = source->StoredSamples();
        // A source channel may hold fewer samples than its record claims, or none; the copy stops
        // at the shorter count.
        const int available = from ? std::min(otherCount, source->sampleCount) : 0;
        // A negative offset skips the samples that lie before this record: with -20 the copy
        // starts at j = 20, which goes to index 0.
        for (int j = std::max(0, -offset); j < available && j + offset < count; ++j)
            to[j + offset] = from[j];
        channel->UnlockSamples();
    }
    return true;
}

// "12,4A,8D" gives a total of 12 with 4 analog and 8 digital lines to come. Channels are created
// later by ParseChannelLine, so only the total is stored here and the two counts go into state.
bool CChannelTable::ParseCountsLine(std::string_view line, ComtradeParseState& state)
{
    unsigned long total = 0, analog = 0, digital = 0;
    const int read = std::sscanf(std::string(line).c_str(), "%10lu,%10luA,%10luD", &total, &analog, &digital);
    // More channels than slots cannot be held: refused here rather than at the 601st line.
    if (read != 3 || total > kMaxChannels || analog + digital > kMaxChannels) {
        ShowCatalogMessage(kMsgChannelError);
        return false;
    }
    m_total = static_cast<int>(total);
    state.analogRemaining = static_cast<int>(analog);
    state.digitalRemaining = static_cast<int>(digital);
    return true;
}

// The kind of a line follows from its place alone: analog lines come first, and once they are used
// up the rest are digital. A line beyond the announced counts is refused.
bool CChannelTable::ParseChannelLine(std::string_view line, ComtradeParseState& state)
{
    if (state.analogRemaining <= 0 && state.digitalRemaining <= 0) {
        ShowCatalogMessage(kMsgChannelReadError);
        return false;
    }
    const int total = m_total;
    bool parsed = false;
    if (state.analogRemaining > 0) {
        CAnalogChannel* channel = AddAnalogChannel();
        // The channel is null when no slot is free, which then counts as a failed line.
        parsed = channel && channel->ParseConfigLine(line);
        --state.analogRemaining;
    } else {
        CDigitalChannel* channel = AddDigitalChannel();
        parsed = channel && channel->ParseConfigLine(line, state.revision);
        --state.digitalRemaining;
    }
    m_total = total;  // the counts line's total stands; adding a channel does not change it
    if (!parsed) {
        ShowCatalogMessage(kMsgChannelError);
        return false;
    }
    return true;
}

// The reader is built anew for each line, so progress between lines has to live in state and in
// this table. A line that does not complete the data is a success too.
bool CChannelTable::ParseDataLine(std::string_view line, ComtradeParseState& state)
{
    CComtradeDataReader reader(*this, state);
    if (!reader.Begin())
        return false;
    const char* p = line.data();
    if (!reader.ReadLine(p, p + line.size()))
        return false;
    return !reader.Complete() || FinishData(state);
}

// The channels are unlocked whether or not preparing them worked, and dataDone is set only when it
// did.
bool CChannelTable::FinishData(ComtradeParseState& state)
{
    // ReciprocalDivisor relies on rawMin, so the channels are prepared before the reciprocal ones
    // are converted.
    const bool prepared = PrepareChannels() && LinearizeReciprocalChannels();
    UnlockAll();
    if (!prepared)
        return false;
    state.dataDone = true;
    return true;
}

// Lines go out in slot order, so the rule that analog channels stand first is what lets
// ParseChannelLine read them back. An empty slot stops the output with the earlier lines already
// appended.
bool CChannelTable::WriteChannelLines(std::string& out) const
{
    out += std::to_string(m_total) + "," + std::to_string(m_analogCount) + "A," + std::to_string(m_digitalCount)
        + "D\r\n";
    for (int i = 0; i < m_analogCount + m_digitalCount; ++i) {
        const CRecordChannel* channel = Channel(i);
        if (!channel)
            return false;
        channel->WriteConfigLine(out);
    }
    return true;
}

// Samples count from 0 here and from 1 in the file. A missing time table, buffer or sample is
// written as 0, so the line keeps its full number of columns.
void CChannelTable::WriteDataLine(std::string& out, int sample) const
{
    char text[32];
    // Ten digits, a comma and at most twenty digits make 31 characters, which with the terminator
    // fill the buffer exactly.
    std::snprintf(text, sizeof text, "%d,%lu", sample + 1,
                  static_cast<unsigned long>(m_timeTable ? m_timeTable[sample] : 0));
    out += text;
    for (int i = 0; i < m_analogCount + m_digitalCount; ++i) {
        CRecordChannel* channel = Channel(i);
        const int32_t* raw = channel ? channel->RawSamples() : nullptr;
        const long value = raw && sample < channel->sampleCount ? raw[sample] : 0;
        // Analog values are padded to six characters, sign included: 42 becomes 000042 and -5
        // becomes -00005. The lower limit of FitComtradeRange, -99999, just fills that width.
        std::snprintf(text, sizeof text, channel && channel->kind == kChannelAnalog ? ",%06ld" : ",%01ld", value);
        out += text;
    }
    out += "\r\n";
}
