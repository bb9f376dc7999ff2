/*
 * Keeps the rows of each player slot and turns the form's actions into requests. An action changes
 * the state under m_mutex, sets request flags with Post(), wakes the waiting side through the
 * event with Signal(), and has the form refreshed with Notify(). Rows refer to their limit, Iopeak
 * and harmonic rows by index within the slot, and amplitudes and angles are worked out from these
 * links whenever they are needed. UpdateRowTexts() compares the results with those last shown and
 * marks the rows that differ.
 */
#include "records/VirtualMeas.h"

#include "common/FormatText.h"
#include "model/Device.h"
#include "platform/Event.h"
#include "records/VirtualMeasRules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// The order fixes the index k used for harmonics, percentages and angles alike, and the names must
// match those in kLimitRows, since the rows are found by name.
constexpr const char* kHarmonicRows[] = {"2.harm", "3.harm", "5.harm"};

struct LimitRowDefault {
    const char* name;
    const char* unit;
    int decimalsFactor, step, initial;
};
// These rows have to exist before the channels that refer to them: CreateRow() looks a link up
// once, and a name not found leaves the row unlinked.
constexpr LimitRowDefault kLimitRows[] = {
    {"Imax", "A", 1, 10, 1000},   {"I'max", "A", 1, 10, 1000},  {"Umax", "kV", 1, 10, 20},
    {"Iomax", "A", 1, 10, 100},   {"Iopeak", "A", 1, 10, 0},    {"2.harm", "%", 1, 100, 0},
    {"3.harm", "%", 1, 100, 0},   {"5.harm", "%", 1, 100, 0},
};

bool StartsWithK(const std::string& unit) { return !unit.empty() && unit[0] == 'k'; }

} // namespace

CVirtualMeas::CVirtualMeas() = default;

void CVirtualMeas::SetForm(Form form)
{
    std::lock_guard lock(m_mutex);
    m_form = std::move(form);
}

bool CVirtualMeas::SupportsDevice(const CDevice& device) const { return device.HasMarker48Item(); }

// Only sets a flag, so posting the same request twice before it is taken counts once. Nothing is
// woken until Signal().
void CVirtualMeas::Post(Request request) { m_requests[request].store(true); }

void CVirtualMeas::Signal()
{
    // Until Enable() has supplied an event there is nobody to wake; the posted flags simply stay
    // set.
    if (platform::CEvent* event = m_event.load())
        event->SetEvent();
}

// Call it after leaving any locked block, as it takes m_mutex itself.
void CVirtualMeas::Notify()
{
    // Called under the lock, so that a form that has gone (SetForm({})) is never called; the
    // form only queues a refresh for its own thread.
    std::lock_guard lock(m_mutex);
    if (m_form.changed)
        m_form.changed();
}

// Also reached from OnEnableClicked() with the event already known. m_enabled is dropped first and
// comes back only if the box is checked, after the read and the full send have been posted.
void CVirtualMeas::Enable(platform::CEvent& event, CProgressLogDlg*)
{
    m_event.store(&event);
    m_enabled.store(false);
    bool checked = false;
    {
        std::lock_guard lock(m_mutex);
        m_checkBoxEnabled = true;
        checked = m_checked;
    }
    if (checked) {
        Post(kRead);
        Post(kSendAll);
        Signal();
        m_enabled.store(true);
    }
    Notify();
}

void CVirtualMeas::FitPaneWidth()
{
    // The callback is copied and then called without the lock, unlike the one in Notify(), so it
    // may use methods here that take the lock.
    std::function<void()> fit;
    {
        std::lock_guard lock(m_mutex);
        fit = m_form.fitPaneWidth;
    }
    if (fit)
        fit();
}

// With a port the player is stopped directly, in the caller's thread; without one a kStop request
// is left for the side that waits on the event.
void CVirtualMeas::Stop(CComPort* port, CProgressLogDlg* progress)
{
    {
        std::lock_guard lock(m_mutex);
        m_checked = false;
    }
    if (port != nullptr) {
        StopPlayer(*port, progress);
    } else {
        Post(kStop);
        Signal();
    }
    m_enabled.store(false);
    Notify();
}

void CVirtualMeas::OnDisconnect()
{
    // Takes the lock itself, so it has to run before the locked block below.
    Stop(nullptr, nullptr);
    {
        std::lock_guard lock(m_mutex);
        m_checkBoxEnabled = false;
        ForgetChannels(m_slots[static_cast<size_t>(m_current)]);
    }
    m_running.store(false);
    Notify();
}

void CVirtualMeas::SetPlaybackRecord(const std::u16string& text, int slot)
{
    if (slot < 0 || slot >= kPlayerSlots)
        return;
    bool current = false;
    {
        std::lock_guard lock(m_mutex);
        Slot& s = m_slots[static_cast<size_t>(slot)];
        s.sourceText = text;
        // One cycle makes the slot count as used, so that Go is available and a sequence can
        // include it.
        s.cycles = 1;
        ForgetChannels(s);
        current = slot == m_current;
    }
    // A record for another slot is only stored; SelectSlot() posts the send when that slot is
    // chosen.
    if (current) {
        Post(kSendCurrent);
        Signal();
    }
    Notify();
}

void CVirtualMeas::OnEnableClicked(bool checked)
{
    {
        std::lock_guard lock(m_mutex);
        m_checked = checked;
    }
    platform::CEvent* event = m_event.load();
    if (!checked)
        Stop(nullptr, nullptr);
    else if (event != nullptr)
        Enable(*event, nullptr);
    else
        Notify();
}

void CVirtualMeas::SelectSlot(int slot)
{
    if (slot < 0 || slot >= kPlayerSlots)
        return;
    bool read = false;
    {
        std::lock_guard lock(m_mutex);
        m_current = slot;
        // Only a slot that has never had rows is read here; rows freed by ForgetChannels() still
        // count as present.
        read = m_slots[static_cast<size_t>(slot)].rows.empty() && m_event.load() != nullptr;
    }
    if (read) {
        Post(kRead);
        Signal();
    }
    Post(kSendCurrent);
    Notify();
}

// `move` runs with m_mutex held, so it must not call anything that locks it. A row that is free or
// out of range is ignored without a refresh.
void CVirtualMeas::MoveSlider(int row, const std::function<void(VirtualChannel&)>& move)
{
    bool changed = false;
    {
        std::lock_guard lock(m_mutex);
        Slot& s = m_slots[static_cast<size_t>(m_current)];
        if (row < 0 || row >= static_cast<int>(s.rows.size()) || !s.rows[static_cast<size_t>(row)].InUse())
            return;
        move(s.rows[static_cast<size_t>(row)]);
        // While a read is pending the new position is kept, but no texts are made and nobody is
        // woken. Otherwise the event is set only if a row really came out different.
        changed = !Pending(kRead) && UpdateRowTexts(s);
    }
    if (changed)
        Signal();
    Notify();
}

void CVirtualMeas::SetAmplitudePosition(int row, int position)
{
    MoveSlider(row, [position](VirtualChannel& r) {
        // The slider counts in units of 1/decimalsFactor: a range of 100 with factor 10 allows 0
        // to 1000.
        r.amplitudePosition = std::clamp(position, 0, r.sliderRange * r.decimalsFactor);
    });
}

void CVirtualMeas::SetAnglePosition(int row, int position)
{
    MoveSlider(row, [position](VirtualChannel& r) { r.anglePosition = std::clamp(position, 0, 360); });
}

void CVirtualMeas::OnGo()
{
    Post(kGo);
    Signal();
}

void CVirtualMeas::OnRunSequence()
{
    Post(kRunSequence);
    Signal();
}

void CVirtualMeas::OnControlMode()
{
    {
        std::lock_guard lock(m_mutex);
        // Without a source text the slot is no longer in playback, so its channels are read again
        // before the sliders are used.
        m_slots[static_cast<size_t>(m_current)].sourceText.reset();
    }
    Post(kRead);
    Post(kSendCurrent);
    Signal();
    Notify();
}

void CVirtualMeas::OnCyclesChanged(const std::string& text)
{
    int cycles = 0;
    // Text that does not start with a number counts as 0 cycles, which disables the slot's rows
    // and Go and leaves it out of the sequence count.
    if (std::sscanf(text.c_str(), "%d", &cycles) != 1)
        cycles = 0;
    {
        std::lock_guard lock(m_mutex);
        m_slots[static_cast<size_t>(m_current)].cycles = cycles;
    }
    Notify();
}

void CVirtualMeas::SetFrequencyText(const std::string& text)
{
    std::lock_guard lock(m_mutex);
    m_frequencyText = text;
    m_frequencyInvalid = false;
}

void CVirtualMeas::SetRepeatsText(const std::string& text)
{
    std::lock_guard lock(m_mutex);
    m_repeatsText = text;
}

std::optional<double> CVirtualMeas::GetFrequency() const
{
    std::lock_guard lock(m_mutex);
    double frequency = 0;
    // Parsing stops at the first character that does not fit, so "50 Hz" gives 50; "inf" and "nan"
    // do parse and are turned away by the finite check.
    if (std::sscanf(m_frequencyText.c_str(), "%lG", &frequency) != 1 || !std::isfinite(frequency))
        return std::nullopt;
    return frequency;
}

CVirtualMeas::Snapshot CVirtualMeas::Take() const
{
    std::lock_guard lock(m_mutex);
    const Slot& s = m_slots[static_cast<size_t>(m_current)];
    // Everything is copied under one lock, so rows and control states belong together.
    // StatesLocked() is used because UpdateControls() would lock again.
    return {m_current, s.rows, s.cycles, s.sourceText, StatesLocked(), m_running.load(), m_frequencyInvalid};
}

CVirtualMeas::ControlStates CVirtualMeas::UpdateControls() const
{
    std::lock_guard lock(m_mutex);
    return StatesLocked();
}

// The caller holds m_mutex.
CVirtualMeas::ControlStates CVirtualMeas::StatesLocked() const
{
    const Slot& s = m_slots[static_cast<size_t>(m_current)];
    const bool c = m_checked;
    // A sequence needs at least two slots with cycles to run.
    const auto used = std::count_if(m_slots.begin(), m_slots.end(), [](const Slot& slot) { return slot.cycles > 0; });
    ControlStates states;
    states.checkBoxEnabled = m_checkBoxEnabled;
    states.checked = c;
    states.rows = c && s.cycles != 0 && !s.Playback();
    states.cycles = c && !s.Playback();
    states.playback = c && s.Playback();
    states.frequency = c;
    states.sequence = c && used > 1;
    states.go = c && s.cycles != 0;
    return states;
}

int CVirtualMeas::FindRow(const Slot& slot, std::string_view name) const
{
    for (size_t i = 0; i < slot.rows.size(); ++i) {
        if (slot.rows[i].name == name)
            return static_cast<int>(i);
    }
    return VirtualChannel::kNone;
}

// Frees the rows without removing them, so slider positions and angles survive for CreateRow() to
// reuse. The links are cleared too, because the rows they point at are free as well.
void CVirtualMeas::ForgetChannels(Slot& slot)
{
    for (VirtualChannel& row : slot.rows) {
        row.name.clear();
        row.address = 0;
        row.master = row.iopeak = VirtualChannel::kNone;
        row.harmonics.fill(VirtualChannel::kNone);
    }
}

void CVirtualMeas::CreateLimitRows(Slot& slot)
{
    for (const LimitRowDefault& limit : kLimitRows)
        CreateRow(slot, limit.name, limit.unit, limit.decimalsFactor, limit.step, {}, limit.initial);
}

// Takes the first free row, or appends one up to kRowsPerSlot, and returns its index, or kNone
// when the slot is full. A reused row keeps its slider positions, so initialPosition applies to an
// appended row only.
int CVirtualMeas::CreateRow(Slot& slot, const std::string& name, const std::string& unit, int decimalsFactor, int step,
                            std::string_view limitRow, int initialPosition)
{
    auto free = std::find_if(slot.rows.begin(), slot.rows.end(), [](const VirtualChannel& r) { return !r.InUse(); });
    const bool created = free == slot.rows.end();
    if (created) {
        if (static_cast<int>(slot.rows.size()) >= kRowsPerSlot)
            return VirtualChannel::kNone;
        slot.rows.emplace_back();
        // Appending may move the rows in memory, so the iterator has to be taken afresh.
        free = slot.rows.end() - 1;
    }
    const int index = static_cast<int>(free - slot.rows.begin());
    VirtualChannel& row = *free;
    row.name = name;
    row.unit = unit;
    row.decimalsFactor = decimalsFactor;
    row.step = step;
    row.unitFactor = 1;
    row.address = 0;
    row.master = limitRow.empty() ? VirtualChannel::kNone : FindRow(slot, limitRow);
    if (row.master != VirtualChannel::kNone) {
        const VirtualChannel& master = slot.rows[static_cast<size_t>(row.master)];
        // A linked row rounds in its master's steps; the `step` passed in is then ignored.
        row.step = master.step;
        if (StartsWithK(master.unit) && !StartsWithK(row.unit))
            row.unitFactor = 1000 / master.decimalsFactor;
    }
    row.harmonics.fill(VirtualChannel::kNone);
    if (name == "Uo" || row.master != VirtualChannel::kNone) {
        for (size_t k = 0; k < 3; ++k)
            row.harmonics[k] = FindRow(slot, kHarmonicRows[k]);
    }
    row.iopeak = LinkedToIopeak(name) ? FindRow(slot, "Iopeak") : VirtualChannel::kNone;
    row.sliderRange = GetSliderRange(name, unit);
    if (created) {
        row.anglePosition = GetPhaseAngle(name) + 180;
        row.amplitudePosition = initialPosition;
        row.changed = true;
    }
    // A reused row may have kept a position from a wider slider range.
    row.amplitudePosition = std::clamp(row.amplitudePosition, 0, row.sliderRange * row.decimalsFactor);
    return index;
}

int64_t CVirtualMeas::GetAmplitude(const Slot& slot, const VirtualChannel& row) const
{
    int64_t x = row.amplitudePosition;
    if (row.master != VirtualChannel::kNone) {
        const VirtualChannel& m = slot.rows[static_cast<size_t>(row.master)];
        // A linked slider is a share of its master: position 50 of 100 under a master rounded to
        // 1000 gives 50 x 1000 / 100 = 500. Multiplying first matters, as 50 / 100 in integers
        // would be 0.
        x = x * (NiceRound(m.amplitudePosition, m.step) * row.unitFactor) / row.sliderRange;
    }
    return NiceRound(x, row.step);
}

int CVirtualMeas::GetAngle(const Slot& slot, const VirtualChannel& row) const
{
    int angle = row.anglePosition - 180;
    // Angles add up: a row at 60 (-120 degrees) under a master at 210 (+30 degrees) gives -90.
    if (row.master != VirtualChannel::kNone)
        angle += slot.rows[static_cast<size_t>(row.master)].anglePosition - 180;
    return WrapAngle(angle);
}

VirtualSignal CVirtualMeas::SignalOf(const Slot& slot, const VirtualChannel& row) const
{
    VirtualSignal s;
    s.amplitude = GetAmplitude(slot, row);
    s.decimalsFactor = row.decimalsFactor;
    s.angle = GetAngle(slot, row);
    for (size_t k = 0; k < 3; ++k) {
        // An unlinked harmonic or Iopeak leaves the signal's initial value in place.
        if (row.harmonics[k] == VirtualChannel::kNone)
            continue;
        const VirtualChannel& h = slot.rows[static_cast<size_t>(row.harmonics[k])];
        s.harmonicPercent[k] = h.amplitudePosition;
        s.harmonicAngle[k] = h.anglePosition - 180;
    }
    if (row.iopeak != VirtualChannel::kNone)
        s.iopeak = slot.rows[static_cast<size_t>(row.iopeak)].amplitudePosition;
    s.deviceA = row.deviceA;
    s.deviceB = row.deviceB;
    s.shift = row.shift;
    s.coarseFactor = row.coarseFactor;
    return s;
}

bool CVirtualMeas::UpdateRowTexts(Slot& slot)
{
    bool any = false;
    for (VirtualChannel& row : slot.rows) {
        if (!row.InUse())
            continue;
        // Layout: 0 and 1 hold the master's amplitude and angle, 2 the Iopeak amplitude, and 3 to
        // 8 an amplitude and angle for each harmonic, so k = 2 fills 7 and 8.
        std::array<int, 9> linked{};
        auto take = [&](int index, size_t at) {
            if (index == VirtualChannel::kNone)
                return;
            linked[at] = slot.rows[static_cast<size_t>(index)].amplitudePosition;
            linked[at + 1] = slot.rows[static_cast<size_t>(index)].anglePosition;
        };
        take(row.master, 0);
        if (row.iopeak != VirtualChannel::kNone)
            linked[2] = slot.rows[static_cast<size_t>(row.iopeak)].amplitudePosition;
        for (size_t k = 0; k < 3; ++k)
            take(row.harmonics[k], 3 + 2 * k);
        const int64_t amplitude = GetAmplitude(slot, row);
        // Done before the text is made, since the overflow flag goes into it.
        if (amplitude == 0 && linked[2] == 0)
            row.coarseUsed = row.overflow = false;
        const std::string amplitudeText = FormatAmplitude(amplitude, row.decimalsFactor, row.unit, row.overflow);
        const std::string angleText = FormatText("%d", GetAngle(slot, row));
        // The linked values are compared as well because moving a harmonic or Iopeak slider
        // changes the signal while the row's own texts may stay the same.
        if (amplitudeText != row.amplitudeText || angleText != row.angleText || linked != row.linked) {
            row.amplitudeText = amplitudeText;
            row.angleText = angleText;
            row.linked = linked;
            row.status.clear();
            // Set here and not cleared when a later pass finds no difference, so an earlier change
            // is not lost.
            row.changed = true;
            any = true;
        }
    }
    return any;
}
