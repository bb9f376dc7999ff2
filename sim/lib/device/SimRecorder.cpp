/*
 * Builds the recorder's reply texts from stored records, computing sample values on demand. List
 * lines run from the newest record, while info and data replies take a position counted from the
 * oldest. The selected fault alters only the reply text, never the stored record, so info and data
 * can be made to disagree. Trigger and ClearOldest work on opposite ends of the same store.
 */
#include "device/SimRecorder.h"

#include <cmath>
#include <cstdio>

namespace sim {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Ten significant digits without trailing zeros, so 1.0 / 1600 prints as 0.000625.
std::string Number(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

// The trigger time with the fraction widened to microseconds ("…56.789" -> "…56.789000"), or
// changed in its month.
std::string TrigTimeText(const SimRecord& record, RecordFault fault)
{
    std::string text = record.trigTime;
    if (fault == RecordFault::SixDigitFraction) {
        const size_t point = text.rfind('.');
        if (point != std::string::npos)
            while (text.size() - point - 1 < 6)
                text += '0';
    }
    // Characters 5 and 6 are the month: "2020-12-15" becomes "2020-13-15". Shorter text is left as
    // it is.
    if (fault == RecordFault::BadTrigTime && text.size() > 7)
        text.replace(5, 2, "13");
    return text;
}

// The index comes separately from the channel so that a fault can print the same channel again
// under another number.
std::string AnalogLine(const SimAnalogChannel& c, size_t index)
{
    std::string line = "A" + std::to_string(index + 1) + " " + c.name + " " + std::to_string(c.kind) + " " + Number(c.a)
        + " " + std::to_string(c.exponent) + " 0 " + std::to_string(c.decimals);
    if (!c.unit.empty())
        line += " UNIT: " + c.unit;
    return line;
}

std::string StatusLine(const SimStatusWord& w, size_t index)
{
    std::string line = "D" + std::to_string(index + 1) + " " + w.name + " " + std::to_string(w.mask) + " "
        + std::to_string(w.normal);
    if (!w.withLabels)
        return line;
    line += " LAB:";
    for (const std::string& label : w.labels)
        line += " " + label;
    return line;
}

} // namespace

int32_t SimRecord::Analog(size_t channel, int sample) const
{
    // A channel index out of range throws here.
    const SimAnalogChannel& c = analog.at(channel);
    // With the defaults of 400 samples and 4 cycles, sample 25 lies at a quarter period and gives
    // the full amplitude, 1000. The lower limit of 1 avoids dividing by zero for an empty record.
    const double angle = 2 * kPi * c.cycles * sample / std::max(samples, 1) + c.phaseDeg * kPi / 180;
    return c.bias + static_cast<int32_t>(std::lround(c.amplitude * std::sin(angle)));
}

uint32_t SimRecord::Status(size_t word, int sample) const
{
    // Each bit has its own period, so that neighbouring bits differ; bits outside the mask are
    // set too, as a relay's spare bits may be.
    uint32_t value = 0;
    for (uint32_t bit = 0; bit < 32; ++bit) {
        // In word 0, bit 0 has period 3: clear for samples 0 to 2, set for 3 to 5. Bit 1 has
        // period 4 and starts set, because the bit number is added before the parity test. Word 1
        // starts at period 8.
        const uint32_t period = 3 + bit + static_cast<uint32_t>(word) * 5;
        if ((static_cast<uint32_t>(sample) / period + bit) % 2 == 1)
            value |= 1u << bit;
    }
    return value;
}

std::vector<std::string> CSimRecorder::ListLines() const
{
    std::vector<std::string> lines;
    // The order is the reverse of the store: with 3 records, the first line describes position 2.
    for (auto r = records.rbegin(); r != records.rend(); ++r)
        lines.push_back(r->trigTime + " " + r->title + " (" + std::to_string(r->analog.size()) + " A, "
                        + std::to_string(r->status.size()) + " D, " + std::to_string(r->rateHz) + " Hz)");
    return lines;
}

std::vector<std::string> CSimRecorder::InfoLines(int position) const
{
    std::vector<std::string> lines{"[Index]", "SetCnt " + std::to_string(records.size())};
    // A position without a record still gets the record count, then a status and the end tag, with
    // no settings or channels.
    if (position < 0 || static_cast<size_t>(position) >= records.size()) {
        lines.insert(lines.end(), {"[Status]", "Status 0 1", "[END]"});
        return lines;
    }
    const SimRecord& r = records[static_cast<size_t>(position)];
    // Only the announced ChnSize is altered by the size faults; Time and the data lines keep using
    // the record's own sample count.
    int size = r.samples;
    if (fault == RecordFault::ChnSizeZero)
        size = 0;
    if (fault == RecordFault::ChnSizeTooLarge)
        size = 256001;
    const double dt = 1.0 / r.rateHz;
    // At 1600 Hz with 400 samples and trigger index 100, Time is 250 ms and PreTrig is 61.875 ms:
    // 99 intervals, since the index counts from 1.
    lines.insert(lines.end(), {"[Setting]", "AChnCnt " + std::to_string(r.analog.size()),
                               "DChnCnt " + std::to_string(r.status.size()), "ChnSize " + std::to_string(size),
                               "Time " + Number(r.samples * dt * 1000), "dt " + Number(dt),
                               "PreTrig " + Number((r.preTrigger - 1) * dt * 1000), "[Channels]"});
    for (size_t i = 0; i < r.analog.size(); ++i)
        lines.push_back(AnalogLine(r.analog[i], i));
    // The last channel is repeated under the next number while AChnCnt stays: with 2 channels, an
    // "A3" line appears.
    if (fault == RecordFault::ExtraAnalogLine && !r.analog.empty())
        lines.push_back(AnalogLine(r.analog.back(), r.analog.size()));
    for (size_t i = 0; i < r.status.size(); ++i)
        lines.push_back(StatusLine(r.status[i], i));
    if (fault == RecordFault::ExtraStatusLine && !r.status.empty())
        lines.push_back(StatusLine(r.status.back(), r.status.size()));
    // The trigger faults change this index alone, so PreTrig above still follows the record.
    int trigger = r.preTrigger;
    if (fault == RecordFault::PreTrigIndexZero)
        trigger = 0;
    if (fault == RecordFault::PreTrigIndexBeyond)
        trigger = r.samples + 1;
    lines.insert(lines.end(), {"[Status]", fault == RecordFault::StatusBelow ? "Status 0 1" : "Status 1 0", "[Trigger]",
                               "PreTrigIndex " + std::to_string(trigger), "TrigTime " + TrigTimeText(r, fault),
                               "[END]"});
    return lines;
}

std::vector<std::string> CSimRecorder::DataLines(int position) const
{
    std::vector<std::string> lines;
    if (position < 0 || static_cast<size_t>(position) >= records.size())
        return lines;
    const SimRecord& r = records[static_cast<size_t>(position)];
    for (int k = 0; k < r.samples; ++k) {
        const int number = k + 1;
        if (fault == RecordFault::SkipSample && number == faultSample + 1)
            continue;
        std::string line = std::to_string(number);
        for (size_t c = 0; c < r.analog.size(); ++c) {
            line += ' ';
            // The prefix spoils the first analog value but keeps the number of fields in the line.
            if (fault == RecordFault::NonNumericValue && number == faultSample && c == 0)
                line += 'x';
            line += std::to_string(r.Analog(c, k));
        }
        size_t words = r.status.size();
        // A record without status words is unaffected by this fault.
        if (fault == RecordFault::MissingStatusWord && number == faultSample && words > 0)
            --words;
        for (size_t w = 0; w < words; ++w)
            line += " " + std::to_string(r.Status(w, k));
        lines.push_back(line);
        if (fault == RecordFault::RepeatSample && number == faultSample)
            lines.push_back(line);
    }
    return lines;
}

void CSimRecorder::Trigger()
{
    // The copy keeps the newest record's trigger time, rate and channels; only the title is
    // replaced.
    SimRecord record = records.empty() ? SimRecord{} : records.back();
    // A default record has no channels at all, so one is added to give its sample lines a value.
    if (record.analog.empty() && record.status.empty())
        record.analog.push_back({.name = "IL1", .unit = "A"});
    record.title = "Manual trigger";
    // Appending makes it the newest and leaves the positions of the older records unchanged.
    records.push_back(std::move(record));
}

void CSimRecorder::ClearOldest()
{
    // Every remaining record moves down one position; an empty store stays as it is.
    if (!records.empty())
        records.erase(records.begin());
}

} // namespace sim
