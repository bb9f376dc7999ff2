#pragma once
// The virtual measurement view's state, without widgets: for each of the player's five slots its
// rows, cycle count and (in record-playback mode) source text; the requests the user interface
// posts and the worker serves in ServiceDevice; the running state. The form (records/ui) shows
// it and feeds the user's changes in. Rows are read and changed under a short lock by both
// threads; request flags are atomics; the worker never touches the form, it only tells it that
// the state changed.

#include "shell/VirtualMeasPane.h"
#include "records/PlayerItems.h"
#include "records/VirtualChannel.h"

#include <array>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct VirtualSignal;

class CVirtualMeas : public IVirtualMeasPane {
public:
    static constexpr int kRowsPerSlot = 22;  // control sets of the form
    static constexpr int kDefaultAllocation = 10000;
    inline static const std::string kInitialFrequency = "50.000 Hz";

    // The form: told (from any thread, under the view's lock: it must only queue its refresh)
    // that the state changed, and asked to fit its width.
    struct Form {
        std::function<void()> changed;
        std::function<void()> fitPaneWidth;
    };

    CVirtualMeas();
    ~CVirtualMeas() override = default;
    CVirtualMeas(const CVirtualMeas&) = delete;
    CVirtualMeas& operator=(const CVirtualMeas&) = delete;

    void SetForm(Form form);

    // IVirtualMeasPane.
    bool SupportsDevice(const CDevice& device) const override;
    void Enable(platform::CEvent& event, CProgressLogDlg* progress) override;
    void FitPaneWidth() override;
    bool IsEnabled() const override { return m_enabled.load(); }
    void Stop(CComPort* port, CProgressLogDlg* progress) override;
    void OnDisconnect() override;
    void ServiceDevice(CComPort& port, CProgressLogDlg* progress) override;

    void SetPlaybackRecord(const std::u16string& text, int slot);

    // User actions, on the user-interface thread.
    void OnEnableClicked(bool checked);
    void SelectSlot(int slot);
    // A slider moved: the texts are made again and the worker sends the changed rows.
    void SetAmplitudePosition(int row, int position);
    void SetAnglePosition(int row, int position);
    void OnGo();
    void OnRunSequence();
    void OnControlMode();
    void OnCyclesChanged(const std::string& text);
    void SetFrequencyText(const std::string& text);
    void SetRepeatsText(const std::string& text);

    // What the form shows.
    struct ControlStates {
        bool checkBoxEnabled = false;
        bool checked = false;
        bool rows = false;
        bool cycles = false;
        bool playback = false;  // source text and "Change to control mode"
        bool frequency = false;
        bool sequence = false;  // Repeats and "Run sequence!"
        bool go = false;
    };
    struct Snapshot {
        int slot = 0;
        std::vector<VirtualChannel> rows;  // the current slot's, by control set
        int cycles = 0;
        std::optional<std::u16string> sourceText;
        ControlStates states;
        bool running = false;
        bool frequencyInvalid = false;
    };
    Snapshot Take() const;
    ControlStates UpdateControls() const;

    // Player control, on the worker with the port lock (public for the tests of the sequence).
    bool StartSlot(CComPort& port, int slot, CProgressLogDlg* progress);
    bool StartSequence(CComPort& port, CProgressLogDlg* progress);
    bool StopPlayer(CComPort& port, CProgressLogDlg* progress);
    std::optional<double> GetFrequency() const;

private:
    struct Slot {
        std::vector<VirtualChannel> rows;
        int cycles = 0;
        std::optional<std::u16string> sourceText;
        bool Playback() const { return sourceText.has_value(); }
    };
    enum Request { kRead, kSendAll, kSendCurrent, kGo, kRunSequence, kStop, kRequests };

    void Post(Request request);
    // A slider of the current slot's row moved: texts again, and the worker told of a change.
    void MoveSlider(int row, const std::function<void(VirtualChannel&)>& move);
    void Signal();
    void Notify();
    bool Take(Request request) { return m_requests[request].exchange(false); }
    bool Pending(Request request) const { return m_requests[request].load(); }

    // Rows (under the lock).
    int CreateRow(Slot& slot, const std::string& name, const std::string& unit, int decimalsFactor, int step,
                  std::string_view limitRow, int initialPosition);
    void CreateLimitRows(Slot& slot);
    int FindRow(const Slot& slot, std::string_view name) const;
    int64_t GetAmplitude(const Slot& slot, const VirtualChannel& row) const;
    int GetAngle(const Slot& slot, const VirtualChannel& row) const;
    VirtualSignal SignalOf(const Slot& slot, const VirtualChannel& row) const;
    // Texts and linked values of every row of the slot; true when a row changed.
    bool UpdateRowTexts(Slot& slot);
    void ForgetChannels(Slot& slot);
    ControlStates StatesLocked() const;

    // Device work (on the worker).
    bool SendSlot(CComPort& port, CProgressLogDlg* progress, int slot, bool all);
    bool SendAllSlots(CComPort& port, CProgressLogDlg* progress);
    bool SetSlotSequence(CComPort& port, int slot, bool force, CProgressLogDlg* progress);
    bool SetAllSequences(CComPort& port, CProgressLogDlg* progress);
    bool ClearRepeat(CComPort& port, CProgressLogDlg* progress);
    bool ReadSlot(CComPort& port, int slot, CProgressLogDlg* progress);
    bool ReadAllSlots(CComPort& port, CProgressLogDlg* progress);
    bool AllocatePlayerBuffers(CComPort& port, int slot, int samples, std::string& reply, CProgressLogDlg* progress);
    bool SetPlayerItem(CComPort& port, std::string_view item, int slot, const std::string& value,
                       CProgressLogDlg* progress);

    mutable std::mutex m_mutex;
    std::array<Slot, kPlayerSlots> m_slots;
    int m_current = 0;
    bool m_checkBoxEnabled = false;
    bool m_checked = false;
    std::string m_frequencyText = kInitialFrequency;
    std::string m_repeatsText = "1";
    bool m_frequencyInvalid = false;
    int m_lastSequenceCycles = -1;
    std::atomic<bool> m_enabled{false};
    std::atomic<bool> m_running{false};
    std::array<std::atomic<bool>, kRequests> m_requests{};
    std::atomic<platform::CEvent*> m_event{nullptr};
    Form m_form;
};
