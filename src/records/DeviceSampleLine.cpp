// The sample lines of a relay's data reply.

#include "records/ChannelTable.h"

#include "common/ProgressLogDlg.h"
#include "records/ChannelFields.h"
#include "records/RecordErrors.h"
#include "records/RecordParseState.h"
#include "records/RecordReadMessages.h"

#include <cstdlib>
#include <string>

namespace {

// The values of a sample line read one after the other as "%ld" would, 64 bits wide.
class CValueReader {
public:
    explicit CValueReader(std::string text) : m_text(std::move(text)), m_pos(m_text.c_str()) {}

    enum class Read { Value, End, NotANumber };

    Read Next(int64_t& value)
    {
        while (*m_pos == ' ' || *m_pos == '\t' || *m_pos == '\r' || *m_pos == '\n')
            ++m_pos;
        if (*m_pos == '\0')
            return Read::End;
        char* end = nullptr;
        // Stops at the first character that does not fit: "12abc" gives 12, and the next call
        // reports NotANumber. Numbers beyond 64 bits are held at the limit.
        const long long v = std::strtoll(m_pos, &end, 10);
        if (end == m_pos)
            return Read::NotANumber;
        m_pos = end;
        value = v;
        return Read::Value;
    }

private:
    std::string m_text;
    // Points into m_text, so it must stay declared after it, and a copied reader would still point
    // into the text of its source.
    const char* m_pos;
};

// Returns false every time, so that a caller can log, mark the load as failed and leave in one
// statement.
bool Refuse(RecordParseState& state, CProgressLogDlg* progress, RecordReadMessage message)
{
    LogRecordReadMessage(progress, message);
    state.error = true;
    return false;
}

} // namespace

// Stores one line's values at index samplesParsed of each channel. False with state.error unset
// means the line does not start with a sample number and is no sample line; false with it set is a
// failure. samplesParsed is not advanced here, so the caller must count the line before passing
// the next.
bool CChannelTable::ParseDeviceSampleLine(std::string_view line, RecordParseState& state, CProgressLogDlg* progress)
{
    CValueReader values{std::string(line)};
    int64_t number = 0;
    if (values.Next(number) != CValueReader::Read::Value || number < 0)
        return false;
    // Tested before anything is written, so the index used below stays under sampleCount.
    if (state.samplesParsed >= state.sampleCount)
        return Refuse(state, progress, RecordReadMessage::TooManySamples);
    // The relay numbers samples from 1: after four parsed samples the line must begin with 5.
    const int64_t expected = static_cast<int64_t>(state.samplesParsed) + 1;
    if (number != expected) {
        Refuse(state, progress, RecordReadMessage::SyncMissed);
        LogRecordReadMessage(progress, RecordReadMessage::ExpectedSample, {expected, number});
        return false;
    }
    // Locking is done once, at the first sample, before any channel's samples are written.
    if (state.samplesParsed == 0 && !LockAll()) {
        ShowCatalogMessage(kMsgCannotLockMemory);
        state.error = true;
        return false;
    }

    const auto sample = static_cast<std::size_t>(state.samplesParsed);
    // Both counts run down as values are stored. Below 0 means more channels than announced, and
    // above 0 at the end means values are missing.
    int analogLeft = state.analogAnnounced;
    int digitalLeft = state.digitalAnnounced;
    int word = 0;
    bool notANumber = false;
    // The next value; false at the end of the line or at a value that is not a number.
    const auto next = [&](int64_t& value) {
        // Records why reading stopped: a bad value and a short line both end the loop, but are
        // reported differently below.
        const CValueReader::Read read = values.Next(value);
        notANumber = read == CValueReader::Read::NotANumber;
        return read == CValueReader::Read::Value;
    };
    // Status words whose bits have no channel are read past.
    const auto skipEmptyWords = [&] {
        int64_t ignored = 0;
        // An empty word still has its number on the line, which must be consumed to keep later
        // words matched to their masks.
        for (; word < state.maskCount && state.masks[static_cast<std::size_t>(word)] == 0; ++word) {
            if (!next(ignored))
                return false;
        }
        return word < state.maskCount;
    };
    for (int slot = 0; slot < m_total; ++slot) {
        CRecordChannel* channel = Channel(slot);
        const int kind = channel ? channel->kind : kChannelNotSet;
        int64_t value = 0;
        if (kind == kChannelAnalog) {
            if (!next(value))
                break;
            if (--analogLeft < 0)
                return Refuse(state, progress, RecordReadMessage::TooManyAnalog);
            channel->RawSamples()[sample] = ClampToInt32(value);
            continue;
        }
        if (kind != kChannelDigital) {
            LogRecordReadMessage(progress, RecordReadMessage::UnknownSampleType, {kind});
            state.error = true;
            return false;
        }
        if (!skipEmptyWords() || !next(value))
            break;
        // The word is 32 bits, whatever width the number was written in.
        const auto bits = static_cast<uint32_t>(static_cast<uint64_t>(value));
        const uint32_t mask = state.masks[static_cast<std::size_t>(word++)];
        // One word serves several channels, a slot for each set bit of the mask. With mask 5 and
        // value 4, bit 0 puts 0 in this slot and bit 2 puts 1 in the next. A bit that meets no
        // digital channel refuses the line.
        for (int bit = 0; bit < 32; ++bit) {
            if ((mask >> bit & 1u) == 0)
                continue;
            CRecordChannel* digital = Channel(slot);
            if (digital == nullptr || digital->kind != kChannelDigital || --digitalLeft < 0)
                return Refuse(state, progress, RecordReadMessage::TooManyDigital);
            digital->RawSamples()[sample] = static_cast<int32_t>(bits >> bit & 1u);
            ++slot;
        }
        // The bit loop stops one slot past the last channel it filled, and the outer loop adds one
        // again. The mask is not 0 here, so at least one slot was taken.
        --slot;
    }
    if (notANumber) {
        if (progress != nullptr)
            progress->CountError();
        state.error = true;
        return false;
    }
    // Reached with counts left over when the line or the masks ran out before the channels did.
    if (analogLeft > 0 || digitalLeft > 0) {
        ShowCatalogMessage(kMsgChannelsMissing);
        state.error = true;
        return false;
    }
    return true;
}
