#pragma once
// The headless half of a modal dialog: the state of its controls, the algorithm behind each
// button and the waits they make, written without a widget so that code below the application
// can run a dialog and tests can drive it. The dialog host (common/DialogHost.h) runs it: the
// windowed program shows a view that mirrors the controls and reports the user's acts through
// the User... operations, which a test script calls in the same way.
//
// A dialog declares its controls by their template ids in its constructor, sets them up in
// OnInitDialog and reacts in OnCommand, OnSelChange and OnEditChange; EndDialog ends it. While
// one of its handlers runs (a handler that waits keeps pumping, so the window stays alive) the
// dialog takes no further act of the user.

#include "common/DialogControl.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct DialogPoint {
    int x = 0;
    int y = 0;
    bool operator==(const DialogPoint&) const = default;
};

// A window rectangle in screen coordinates; right and bottom lie outside it.
struct DialogRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const DialogRect&) const = default;
};

class CDialogModel {
public:
    // The control ids of the standard buttons.
    static constexpr int kIdOk = 1;
    static constexpr int kIdCancel = 2;

    CDialogModel(int templateId, std::u16string caption);
    virtual ~CDialogModel();
    CDialogModel(const CDialogModel&) = delete;
    CDialogModel& operator=(const CDialogModel&) = delete;

    // Runs the dialog through the dialog host; its result when it ended.
    int DoModal();

    int TemplateId() const { return m_templateId; }
    const std::u16string& Caption() const { return m_caption; }
    uint32_t CaptionRevision() const { return m_captionRevision; }

    // What the host does: opening the window (OnInitDialog), and after the end, what it ended with.
    void StartModal();
    bool IsEnded() const { return m_ended; }
    int Result() const { return m_result; }
    void EndDialog(int result);

    // The user's acts. Each is refused (false) for a control that does not exist, is hidden or
    // disabled, or while a handler of the dialog is still running. A click on a check box toggles
    // it first; typing replaces an edit's text (cut to its limit) and is refused for a read-only
    // edit; a selection must name an entry of the list.
    bool UserClick(int id);
    bool UserType(int id, std::u16string_view text);
    bool UserSelect(int id, int index);
    // Moving a slider; the position is kept within its range.
    bool UserScroll(int id, int position);
    // A list box of several selections: the entries selected now (each must name an entry).
    bool UserSelectMany(int id, std::vector<int> indexes);
    // The window's close box or Escape: Cancel, unless the dialog has a Cancel button that is
    // disabled.
    bool UserClose();
    // Where the view shows the window now, before a user's act reaches the dialog.
    void SetWindowRect(const DialogRect& rect) { m_windowRect = rect; }

    // What a view shows.
    const DialogControl* ControlState(int id) const;
    std::vector<int> ControlIds() const;
    int FocusId() const { return m_focusId; }
    bool IsWaitCursor() const { return m_waitCursor; }
    bool IsHandlerRunning() const { return m_handlerDepth > 0; }
    // Where the dialog moved its window; the revision counts the moves.
    const std::optional<DialogRect>& Placement() const { return m_placement; }
    uint32_t PlacementRevision() const { return m_placementRevision; }

    // The view's call whenever the state changed (also when the dialog ended).
    void SetChangeListener(std::function<void()> listener) { m_listener = std::move(listener); }

protected:
    // The window opens: the controls get their first state.
    virtual void OnInitDialog() {}
    // A button was clicked: OK and Cancel end the dialog unless a dialog does more.
    virtual void OnCommand(int id);
    virtual void OnOK() { EndDialog(kIdOk); }
    virtual void OnCancel() { EndDialog(kIdCancel); }
    virtual void OnSelChange(int /*id*/) {}
    virtual void OnEditChange(int /*id*/) {}
    virtual void OnScroll(int /*id*/) {}

    DialogControl& AddControl(int id, DialogControlKind kind, std::u16string text = {});
    DialogControl& Control(int id);
    const DialogControl& Control(int id) const;

    void SetCaption(std::u16string caption);
    void SetText(int id, std::u16string text);
    const std::u16string& Text(int id) const { return Control(id).text; }
    void EnableControl(int id, bool on);
    bool IsControlEnabled(int id) const { return Control(id).enabled; }
    void SetReadOnly(int id, bool on);
    void SetCheck(int id, bool on);
    bool IsChecked(int id) const { return Control(id).checked; }
    void ResetList(int id);
    void AddListItem(int id, std::u16string text);
    void SetSelection(int id, int index);
    int Selection(int id) const { return Control(id).selection; }
    // A list box of several selections.
    void SetMultiSelect(int id);
    const std::vector<int>& Selections(int id) const { return Control(id).selections; }
    void SetSelections(int id, std::vector<int> indexes);
    // The selected entry's text; empty without a selection.
    std::u16string SelectedText(int id) const;
    void SetProgressRange(int id, int low, int high);
    void SetProgressPos(int id, int position);
    // A progress bar's or slider's position.
    int Position(int id) const { return Control(id).position; }
    void SetFocus(int id);
    void SetWaitCursor(bool on);
    void MoveWindow(const DialogRect& rect);
    const DialogRect& WindowRect() const { return m_windowRect; }

    // Tells the view that something changed.
    void Changed();

private:
    class HandlerScope;

    bool Accepts(int id) const;

    int m_templateId;
    std::u16string m_caption;
    uint32_t m_captionRevision = 0;
    std::map<int, DialogControl> m_controls;
    int m_focusId = 0;
    bool m_waitCursor = false;
    DialogRect m_windowRect;
    std::optional<DialogRect> m_placement;
    uint32_t m_placementRevision = 0;
    bool m_ended = false;
    int m_result = kIdCancel;
    int m_handlerDepth = 0;
    std::function<void()> m_listener;
};
