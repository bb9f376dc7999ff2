// The virtual measurement view's traffic with the relay, all of it on the worker thread under the
// port lock. Rows are read and changed under the view's lock, never across a transaction.

#include "records/VirtualMeas.h"

#include "comm/ComPort.h"
#include "comm/TransactionResult.h"
#include "common/FormatText.h"
#include "records/PlayerChannelInfo.h"
#include "records/VirtualMeasRules.h"

#include <cstdio>

namespace {

// Passed to Transact as the limit for the allocation reply, which ReadSlot takes apart line by
// line.
constexpr size_t kAllocateReplyLimit = 2048;
// Samples requested for a slot when its channels are read. SendSlot writes kVirtualCycleWords
// words to a row's address, also 32, so the two constants must change together.
constexpr int kSlotSamples = 32;
constexpr const char* kOverflowText = "OVERFLOW";
constexpr const char* kComErrorText = "COM ERROR";

// One row's transfer, copied under the lock so that the port can be used without it; row is the
// index by which a failed write finds its status text.
struct RowWrite {
    size_t row;
    int prefix;
    uint32_t address;
    VirtualCycle words;
};

} // namespace

// A negative slot means an item without an index: item X is written as X[3] for slot 3 and as
// plain X for slot -1. False lets the callers break off their series of commands.
bool CVirtualMeas::SetPlayerItem(CComPort& port, std::string_view item, int slot, const std::string& value,
                                 CProgressLogDlg* progress)
{
    std::string name(item);
    if (slot >= 0)
        name += "[" + std::to_string(slot) + "]";
    return port.SetItem(name, value, progress) != 0;
}

// The running flag falls only once the command has succeeded. After a failed stop it stays set,
// and ServiceDevice tries again before the next start, read or full send.
bool CVirtualMeas::StopPlayer(CComPort& port, CProgressLogDlg* progress)
{
    if (!SetPlayerItem(port, kStartPlayerItem, -1, "0", progress))
        return false;
    m_running.store(false);
    return true;
}

bool CVirtualMeas::ClearRepeat(CComPort& port, CProgressLogDlg* progress)
{
    return SetPlayerItem(port, kPlayerRepeatItem, -1, "0", progress);
}

// Sets up a sequence of this slot alone: a clear, then cycles - 1, since the start command
// accounts for the first cycle. Ten cycles send 9, one cycle sends just the clear. Zero or fewer
// return false after the clear, which keeps StartSlot from starting the player.
bool CVirtualMeas::SetSlotSequence(CComPort& port, int slot, bool force, CProgressLogDlg* progress)
{
    int cycles = 0;
    {
        std::lock_guard lock(m_mutex);
        cycles = m_slots[static_cast<size_t>(slot)].cycles;
        if (cycles == m_lastSequenceCycles && !force)
            return true;
        m_lastSequenceCycles = cycles;
    }
    if (!SetPlayerItem(port, kClearPlayerSequenceItem, -1, "1", progress) || cycles <= 0)
        return false;
    return cycles == 1 || SetPlayerItem(port, kAddPlayerSequenceItem, slot, FormatText("%d", cycles - 1), progress);
}

bool CVirtualMeas::StartSlot(CComPort& port, int slot, CProgressLogDlg* progress)
{
    // An unreadable frequency starts nothing; the form marks its edit.
    const std::optional<double> frequency = GetFrequency();
    if (!frequency.has_value()) {
        {
            std::lock_guard lock(m_mutex);
            m_frequencyInvalid = true;
        }
        Notify();
        return false;
    }
    // The repeat count of an earlier sequence run and the old slot sequence must be replaced
    // before the start command. That command carries the slot as index and the frequency as value,
    // so 50.0 goes out as 50.
    if (!ClearRepeat(port, progress) || !SetSlotSequence(port, slot, true, progress) ||
        !SetPlayerItem(port, kStartPlayerItem, slot, FormatText("%G", *frequency), progress))
        return false;
    m_running.store(true);
    return true;
}

// Queues the slots with a positive cycle count in slot order. Counts of 0, 10, 5, 0 and 1 send a
// clear, then 9 for slot 1, 5 for slot 2 and 1 for slot 4; the start command accounts for slot 1's
// remaining cycle.
bool CVirtualMeas::SetAllSequences(CComPort& port, CProgressLogDlg* progress)
{
    std::array<int, kPlayerSlots> cycles{};
    {
        std::lock_guard lock(m_mutex);
        for (size_t s = 0; s < cycles.size(); ++s)
            cycles[s] = m_slots[s].cycles;
    }
    if (!SetPlayerItem(port, kClearPlayerSequenceItem, -1, "1", progress))
        return false;
    bool first = true;
    for (int s = 0; s < kPlayerSlots; ++s) {
        const int n = cycles[static_cast<size_t>(s)];
        if (n <= 0)
            continue;
        const int add = first ? n - 1 : n;
        first = false;
        if (add > 0 && !SetPlayerItem(port, kAddPlayerSequenceItem, s, FormatText("%d", add), progress))
            return false;
    }
    return true;
}

// Starts at the first slot that has cycles, the one SetAllSequences shortens by one. Repeats also
// go out less one, so 3 is sent as 2. Text that does not begin with a number, or a number below 1,
// sends nothing and returns false.
bool CVirtualMeas::StartSequence(CComPort& port, CProgressLogDlg* progress)
{
    const std::optional<double> frequency = GetFrequency();
    int repeats = 0;
    int firstSlot = -1;
    {
        std::lock_guard lock(m_mutex);
        m_frequencyInvalid = !frequency.has_value();
        if (std::sscanf(m_repeatsText.c_str(), "%d", &repeats) != 1)
            repeats = 0;
        for (int s = 0; s < kPlayerSlots && firstSlot < 0; ++s) {
            if (m_slots[static_cast<size_t>(s)].cycles > 0)
                firstSlot = s;
        }
    }
    if (!frequency.has_value()) {
        Notify();
        return false;
    }
    if (repeats <= 0 || firstSlot < 0)
        return false;
    if (!SetPlayerItem(port, kPlayerRepeatItem, -1, FormatText("%d", repeats - 1), progress) ||
        !SetAllSequences(port, progress) ||
        !SetPlayerItem(port, kStartPlayerItem, firstSlot, FormatText("%G", *frequency), progress))
        return false;
    m_running.store(true);
    return true;
}

// Checks for changes, computes the words under the lock, then transfers them without it. With all
// set, unchanged rows go too; rows without an address are skipped. An overflowing row is still
// written, but the result is false.
bool CVirtualMeas::SendSlot(CComPort& port, CProgressLogDlg* progress, int slot, bool all)
{
    {
        std::lock_guard lock(m_mutex);
        const Slot& s = m_slots[static_cast<size_t>(slot)];
        const bool changed =
            std::any_of(s.rows.begin(), s.rows.end(), [](const VirtualChannel& r) { return r.InUse() && r.address != 0 && r.changed; });
        if (!all && !changed)
            return true;
    }
    if (port.SendCalibrationPassword(progress) == 0)
        return false;
    std::vector<RowWrite> writes;
    bool overflow = false;
    {
        std::lock_guard lock(m_mutex);
        Slot& s = m_slots[static_cast<size_t>(slot)];
        for (size_t i = 0; i < s.rows.size(); ++i) {
            VirtualChannel& row = s.rows[i];
            if (!row.InUse() || row.address == 0 || !(row.changed || all))
                continue;
            // Cleared in the locked section that reads the row, before the transfer: a change made
            // during the write sets it again and is sent on a later pass.
            row.changed = false;
            const VirtualSynthesis synthesis = ComputeSamples(SignalOf(s, row));
            row.coarseUsed = synthesis.coarseUsed;
            row.overflow = synthesis.overflow;
            row.amplitudeText = FormatAmplitude(GetAmplitude(s, row), row.decimalsFactor, row.unit, row.overflow);
            row.status = row.overflow ? kOverflowText : "";
            overflow = overflow || synthesis.overflow;
            writes.push_back({i, row.memoryPrefix, row.address, synthesis.words});
        }
    }
    for (const RowWrite& w : writes) {
        if (port.WriteMemoryWords(w.prefix, w.address, w.words.data(), kVirtualCycleWords, progress) == 0) {
            {
                std::lock_guard lock(m_mutex);
                m_slots[static_cast<size_t>(slot)].rows[w.row].status = kComErrorText;
            }
            Notify();
            return false;
        }
    }
    port.SendPassword();
    Notify();
    return !overflow;
}

bool CVirtualMeas::SendAllSlots(CComPort& port, CProgressLogDlg* progress)
{
    bool ok = true;
    for (int s = 0; s < kPlayerSlots; ++s) {
        bool playback = false;
        {
            std::lock_guard lock(m_mutex);
            playback = m_slots[static_cast<size_t>(s)].Playback();
        }
        // SendSlot stands left of the && so that it runs even when an earlier slot has failed.
        if (!playback)
            ok = SendSlot(port, progress, s, true) && ok;
    }
    return ok;
}

bool CVirtualMeas::AllocatePlayerBuffers(CComPort& port, int slot, int samples, std::string& reply,
                                         CProgressLogDlg* progress)
{
    // The length is given explicitly because a string_view need not end in a zero byte. For slot 2
    // and 32 samples the command ends in [2]=32.
    const std::string command = FormatText("s %.*s[%d]=%d", static_cast<int>(kAllocatePlayerItem.size()),
                                           kAllocatePlayerItem.data(), slot, samples);
    return TransactionSucceeded(port.Transact(command, &reply, kPlayerAllocatePrompt, true, progress, kAllocateReplyLimit));
}

// Builds the slot's rows from the channel lines the relay returns for the allocation. A playback
// slot allocates nothing, so its reply is empty and the loop does not run. An unusable line ends
// the loop with false, while rows made from earlier lines stay and still get their texts.
bool CVirtualMeas::ReadSlot(CComPort& port, int slot, CProgressLogDlg* progress)
{
    bool playback = false;
    {
        std::lock_guard lock(m_mutex);
        if (!m_checked || !port.IsOpen())
            return false;
        Slot& s = m_slots[static_cast<size_t>(slot)];
        ForgetChannels(s);
        CreateLimitRows(s);
        playback = s.Playback();
    }
    bool ok = true;
    std::string reply;
    if (!playback && !AllocatePlayerBuffers(port, slot, kSlotSamples, reply, progress))
        ok = false;
    std::string_view rest = reply;
    while (ok && !rest.empty()) {
        const size_t end = rest.find('\n');
        std::string line(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        if (line.empty())
            continue;
        PlayerChannelInfo channel;
        const std::optional<int> factor =
            ParsePlayerChannelLine(line, channel) == PlayerDescriptorError::None ? VirtualDecimalsFactor(channel.decimalsType)
                                                                                  : std::nullopt;
        if (!factor.has_value()) {
            ok = false;
            break;
        }
        channel.ApplyScaling();
        std::lock_guard lock(m_mutex);
        Slot& s = m_slots[static_cast<size_t>(slot)];
        const int index = CreateRow(s, channel.name, channel.unit, *factor, 100, GetLimitRow(channel.name), 0);
        if (index == VirtualChannel::kNone) {
            ok = false;
            break;
        }
        VirtualChannel& row = s.rows[static_cast<size_t>(index)];
        row.address = channel.address;
        row.deviceA = channel.deviceA;
        row.deviceB = channel.deviceB;
        row.shift = channel.shift;
        row.coarseFactor = channel.coarseFactor;
        row.memoryPrefix = channel.memoryPrefix;
        // New rows count as changed, so the check ServiceDevice repeats after a read can send them
        // in the same pass.
        row.changed = true;
    }
    {
        std::lock_guard lock(m_mutex);
        UpdateRowTexts(m_slots[static_cast<size_t>(slot)]);
    }
    m_running.store(false);
    Notify();
    return ok;
}

// Slots without rows are passed over; ServiceDevice reads the current slot separately, which
// covers one that is still empty.
bool CVirtualMeas::ReadAllSlots(CComPort& port, CProgressLogDlg* progress)
{
    bool ok = true;
    for (int s = 0; s < kPlayerSlots; ++s) {
        bool rows = false;
        {
            std::lock_guard lock(m_mutex);
            rows = !m_slots[static_cast<size_t>(s)].rows.empty();
        }
        if (rows)
            ok = ReadSlot(port, s, progress) && ok;
    }
    return ok;
}

// One worker pass over the posted requests in a fixed order: halt a running player, read, send,
// start, stop. Reading precedes sending because the writes need the addresses it delivers. The
// stop comes last, so it wins over a start posted with it. A request skipped by an else branch
// stays posted for a later pass.
void CVirtualMeas::ServiceDevice(CComPort& port, CProgressLogDlg* progress)
{
    int current = 0;
    bool playback = false;
    bool changed = false;
    auto readSlotState = [&] {
        std::lock_guard lock(m_mutex);
        current = m_current;
        const Slot& s = m_slots[static_cast<size_t>(current)];
        playback = s.Playback();
        changed = std::any_of(s.rows.begin(), s.rows.end(), [](const VirtualChannel& r) { return r.InUse() && r.address != 0 && r.changed; });
    };
    readSlotState();
    // Pending leaves the flags set for Take below. Plain slider changes are not listed here: their
    // rows are written without halting the player.
    if ((Pending(kGo) || Pending(kRunSequence) || Pending(kRead) || Pending(kSendAll)) && m_running.load())
        StopPlayer(port, progress);
    if (Take(kRead)) {
        if (current == 0 && !playback) {
            std::string reply;
            AllocatePlayerBuffers(port, 0, kDefaultAllocation, reply, progress);
        }
        ReadAllSlots(port, progress);
        ReadSlot(port, current, progress);
        readSlotState();
    }
    if (Take(kSendAll)) {
        SendAllSlots(port, progress);
    } else if (Pending(kSendCurrent)) {
        if (!playback)
            SendSlot(port, progress, current, true);
        StopPlayer(port, progress);
        SetSlotSequence(port, current, true, progress);
        Take(kSendCurrent);
    } else if (changed && !playback) {
        SendSlot(port, progress, current, false);
    }
    if (Take(kGo))
        StartSlot(port, current, progress);
    else if (Take(kRunSequence))
        StartSequence(port, progress);
    if (Take(kStop))
        StopPlayer(port, progress);
    Notify();
}
