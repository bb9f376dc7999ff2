/*
 * Moves the samples of a data file into the raw arrays of the channels, from text lines or from
 * fixed-size records. Begin must succeed first, because it caches the counts, the time table and
 * one raw pointer per slot that ReadLine and ReadRecord write through. ReadAsciiText and
 * ReadBinaryData call it themselves and then loop until Complete. The position lives in the shared
 * parse state as samplesRead, which moves on only after a sample was accepted. A failure sets the
 * state's error flag or, when the time table is missing, just returns false.
 */
#include "records/ComtradeDataReader.h"

#include "common/ProgressLogDlg.h"
#include "records/ChannelFields.h"
#include "records/ChannelTable.h"
#include "records/ComtradeBinaryRecord.h"
#include "records/ComtradeParseState.h"
#include "records/ComtradeSampling.h"
#include "records/RecordErrors.h"

#include <limits>
#include <string>

namespace {

// CR and LF are left out on purpose: a number missing at the end of a line must not be taken from
// the next line.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

bool IsFieldEnd(char c)
{
    return c == ',' || c == '\r' || c == '\n';
}

// A number as "%ld" reads it: blanks, a sign, at least one digit; far too many digits saturate.
// Inlined: it runs once per value of a data file.
[[gnu::always_inline]] inline bool ReadNumber(const char*& p, const char* end, int64_t& value)
{
    while (p < end && IsBlank(*p))
        ++p;
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+'))
        negative = *p++ == '-';
    const char* digits = p;
    int64_t v = 0;
    // The cast makes characters below '0' wrap to large values, so one comparison tests both ends
    // of the digit range.
    for (; p < end && static_cast<unsigned char>(*p - '0') < 10; ++p) {
        // Below this limit one more digit still fits in 64 bits. Later digits are consumed but not
        // added, so the field is still passed in full.
        if (v < 100000000000000000)
            v = v * 10 + (*p - '0');
    }
    if (p == digits)
        return false;
    value = negative ? -v : v;
    return true;
}

// Stops on the separator without consuming it, as ReadLine looks for the comma itself before each
// value.
void SkipField(const char*& p, const char* end)
{
    while (p < end && !IsFieldEnd(*p))
        ++p;
}

void SkipLine(const char*& p, const char* end)
{
    while (p < end && *p != '\r' && *p != '\n')
        ++p;
}

// With a first stamp of 1000, a stamp of 1500 gives 500 and one of 900 gives 0; offsets too large
// for 32 bits stay at the maximum.
uint32_t StampOffset(int64_t stamp, int64_t first)
{
    const int64_t offset = stamp - first;
    return offset <= 0 ? 0 : offset >= 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<uint32_t>(offset);
}

} // namespace

// Both objects are held by reference and must outlive the reader.
CComtradeDataReader::CComtradeDataReader(CChannelTable& channels, ComtradeParseState& state)
    : m_channels(channels), m_state(state)
{
}

bool CComtradeDataReader::Begin()
{
    m_sampling = m_channels.Sampling();
    m_times = m_sampling ? m_sampling->TimeTable() : nullptr;
    if (!m_times) {
        ShowRecordFileError("Time stamp pointer error!");
        return false;
    }
    m_count = m_sampling->SampleCount();
    m_stamped = m_sampling->TimesFromStamps();
    m_analog = m_channels.AnalogCount();
    m_digital = m_channels.DigitalCount();
    m_total = m_channels.Total();
    m_raw.assign(static_cast<std::size_t>(std::max(m_total, 0)), nullptr);
    for (int slot = 0; slot < m_total; ++slot) {
        CRecordChannel* channel = m_channels.Channel(slot);
        if (!channel)
            continue;
        // The length check is what allows raw[sample] to be written later with no test but sample
        // < m_count. The raw pointer is fetched only once the lock is held, and the locks stay on
        // when reading ends.
        if (!channel->LockSamples() || channel->sampleCount < m_count) {
            ShowRecordFileError("Cannot lock memory!");
            return Fail();
        }
        m_raw[static_cast<std::size_t>(slot)] = channel->RawSamples();
    }
    return true;
}

bool CComtradeDataReader::Complete() const
{
    return m_state.samplesRead >= m_count;
}

// Adds the general message to the specific one shown before it, and returns false so that callers
// can return its result directly.
bool CComtradeDataReader::Fail()
{
    ShowRecordFileError("Sample count error!");
    m_state.error = true;
    return false;
}

bool CComtradeDataReader::CheckSampleNumber(int64_t number, int sample)
{
    // Samples count from 0 here and from 1 in the file, so the sample at index 4 must carry the
    // number 5.
    if (number == static_cast<int64_t>(sample) + 1)
        return true;
    ShowRecordFileError("Record data sync missed!\nExpected sample:" + std::to_string(sample + 1)
                        + "\nReceived sample:" + std::to_string(number));
    return false;
}

void CComtradeDataReader::StoreTime(int sample, int64_t stamp)
{
    // Only a file without a rate is timed by its stamps, from its first one; a file with a rate
    // keeps the times of its rate, whatever origin its stamps have.
    if (!m_stamped)
        return;
    // The origin is kept in the parse state, not in the reader, next to the samplesRead it belongs
    // to.
    if (sample == 0)
        m_state.firstStamp = stamp;
    m_times[sample] = StampOffset(stamp, m_state.firstStamp);
}

bool CComtradeDataReader::MissingValue(int slot, int sample) const
{
    if (slot < m_analog)
        ShowRecordFileError("Analog sample missing!");
    else
        ShowRecordFileError("Digital sample missing! Position:" + std::to_string(sample + 1));
    return false;
}

bool CComtradeDataReader::ReadLine(const char*& p, const char* end)
{
    const int sample = m_state.samplesRead;
    int64_t number = 0, stamp = 0;
    const char* q = p;
    // The && chain stops at the first part that fails, so q steps over the comma only when there
    // is one.
    const bool numbered = ReadNumber(q, end, number) && q < end && *q == ',' && ReadNumber(++q, end, stamp);
    bool ok = numbered;
    if (!numbered)
        ShowRecordFileError("Error in " + std::to_string(sample + 1) + ". sample!");
    else
        ok = CheckSampleNumber(number, sample) && sample < m_count;
    if (ok) {
        StoreTime(sample, stamp);
        SkipField(q, end);
        for (int slot = 0; slot < m_total; ++slot) {
            if (q >= end || *q != ',')
                break;  // a short line is accepted
            ++q;
            int32_t* raw = m_raw[static_cast<std::size_t>(slot)];
            int64_t value = 0;
            if (!raw) {
                ShowCatalogMessage(kMsgChannelError);
                break;
            }
            // An empty field counts as missing, so "5,1000,12," fails if a second channel is
            // expected, whereas "5,1000,12" is merely short.
            if (!ReadNumber(q, end, value)) {
                ok = MissingValue(slot, sample);
                break;
            }
            raw[sample] = ClampToInt32(value);
            // Whatever follows the digits is dropped: "12.7" is stored as 12.
            if (q < end && !IsFieldEnd(*q))
                SkipField(q, end);
        }
    }
    // Surplus fields are passed over here, and p reaches the line end for a failed line too.
    SkipLine(q, end);
    p = q;
    if (!ok)
        return Fail();
    m_state.samplesRead = sample + 1;
    return true;
}

// Does no bounds check of its own: the caller must supply a full BinaryRecordSize of bytes.
bool CComtradeDataReader::ReadRecord(const unsigned char* record)
{
    const int sample = m_state.samplesRead;
    if (!CheckSampleNumber(ReadLe32(record), sample) || sample >= m_count)
        return Fail();
    // Stamps are unsigned; an origin above them wraps round, as a counter that overflowed does.
    if (m_stamped) {
        if (sample == 0)
            m_state.firstStamp = ReadLe32(record + 4);
        // In 32-bit arithmetic an origin of 4294967290 and a stamp of 10 give 16.
        m_times[sample] = ReadLe32(record + 4) - static_cast<uint32_t>(m_state.firstStamp);
    }
    const unsigned char* values = record + 8;
    // With 3 analog and 20 status channels the status words start at byte 14 and the record takes
    // 18 bytes. Slot 19 is then status channel 16, bit 0 of the second word.
    const unsigned char* words = values + 2 * static_cast<std::size_t>(m_analog);
    for (int slot = 0; slot < m_total; ++slot) {
        int32_t* raw = m_raw[static_cast<std::size_t>(slot)];
        if (slot >= m_analog + m_digital)
            break;
        if (!raw) {
            ShowCatalogMessage(kMsgChannelError);
            break;
        }
        raw[sample] = slot < m_analog ? ReadLe16(values + 2 * slot) : StatusBit(words, slot - m_analog);
    }
    m_state.samplesRead = sample + 1;
    return true;
}

void CComtradeDataReader::StartProgress(CProgressLogDlg* progress, std::size_t bytes)
{
    m_progress = progress;
    m_step = bytes <= 20000 ? 1 : 100;
    m_lines = 0;
    // The range is in steps, not lines: 5000 samples at a step of 100 make 50 positions.
    if (m_progress)
        m_progress->SetRange(0, m_count / m_step);
}

void CComtradeDataReader::StepProgress()
{
    if (m_progress && ++m_lines % m_step == 0)
        m_progress->SetPos(m_lines / m_step);
}

bool CComtradeDataReader::ReadAsciiText(std::string_view text, CProgressLogDlg* progress)
{
    if (!Begin())
        return false;
    StartProgress(progress, text.size());
    const char* p = text.data();
    const char* end = p + text.size();
    // Text after the last expected sample is never looked at.
    while (!Complete()) {
        if (p >= end) {
            // The data ran out before the last sample: a partial record is no record.
            ShowRecordFileError("Data file error!");
            m_state.error = true;
            return false;
        }
        if (!ReadLine(p, end))
            return false;
        // Consumes one line end, with CR LF counting as one. A blank line is therefore not skipped
        // but fails as a line without a number.
        if (p < end)
            p += *p == '\r' && p + 1 < end && p[1] == '\n' ? 2 : 1;
        StepProgress();
    }
    return true;
}

bool CComtradeDataReader::ReadBinaryData(std::string_view data, CProgressLogDlg* progress)
{
    if (!Begin())
        return false;
    StartProgress(progress, data.size());
    const std::size_t size = BinaryRecordSize(m_analog, m_digital);
    const auto* p = reinterpret_cast<const unsigned char*>(data.data());
    std::size_t left = data.size();
    while (!Complete()) {
        // Checked before each record, which also keeps the unsigned `left` from wrapping below
        // zero.
        if (left < size) {
            ShowRecordFileError("Data file error!");
            m_state.error = true;
            return false;
        }
        if (!ReadRecord(p))
            return false;
        p += size;
        left -= size;
        StepProgress();
    }
    return true;
}
