#pragma once
// The parameter view's in-place editing: a click on a value opens an edit box or a drop-down list
// over it, chosen by the item's format, or switches a two-choice value at once. The confirmed text
// is clamped to the item's range, stored and marked changed; an item that is not written with the
// other changes is confirmed by the user and written to the device at once. Everything runs on the
// user-interface thread. The worker's poll stores the same group's values meanwhile: the editor
// reads and stores them under the group's page lock, and the immediate write takes the port lock
// first and the page lock second, as the worker's reads do.

#include "app/view/ParamViewEditorControls.h"
#include "app/view/ParamViewEditorFrame.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class CComPort;
class CParamDisplayItem;
class CParamGroup;
class CParameter;
class CParamViewCore;

class CParamViewEditor {
public:
    enum class State { Closed, EditBox, List };

    static constexpr int kUndoCommand = 32798;
    static constexpr int kMaxEditChars = 129;
    // A committed text is kept to this many characters after clamping.
    static constexpr std::size_t kMaxStoredChars = 200;
    static constexpr std::size_t kMaxChoiceChars = 2999;
    static constexpr std::size_t kStatusChars = 40;
    static constexpr int kBitCodeCount = 2048;
    static constexpr uint32_t kPortLockWaitMs = 1000;
    // The worker's read lets the editor in between two items; past this it is taken as stuck.
    static constexpr uint32_t kPageLockWaitMs = 3000;
    static constexpr uint32_t kPageLockSliceMs = 2;
    static constexpr int kListHeight = 20;
    // The write mode of an immediate write: every element.
    static constexpr uint32_t kImmediateWriteMask = 99;

    static constexpr const char* kUnknownRangeText =
        "Value is writeable, but ZOLTCFG can not identify legal range of this parameter.";
    static constexpr const char* kNotConnectedText = "Device not connected!";
    static constexpr const char* kNotConnectedCaption = "Cannot write value to parameter";
    static constexpr const char* kBusyText = "The value was not written: the device is busy. It stays changed.";
    static constexpr const char* kConfirmHeading = "Confirm new setting";

    explicit CParamViewEditor(CParamViewCore& core);

    // The frame (null: the default, without a port) and the controls (null: none, headless).
    void SetFrame(IParamViewEditorFrame* frame);
    void SetControls(IParamViewEditorControls* controls) { m_controls = controls; }
    // A display item of the page took the click; its cells decide where Enter goes next.
    void SetDisplayItem(CParamDisplayItem* item) { m_displayItem = item; }

    // Opens the editor on `element` of `item`, its right edge at `rightX` and its top at `topY`;
    // `width` other than -1 sets the edit box's width. True when an editor opened or a two-choice
    // value was switched.
    bool BeginEdit(CParamGroup* group, CParameter* item, int element, int rightX, int topY, int width);
    // Closes an open editor without committing.
    void EndEdit();
    // Stores a committed text (with the choice index, -1 for none) and writes it when the item is
    // written at once. False when nothing was stored (no model, not connected for an item written
    // at once, a cancelled confirmation, a bit-list entry not in the list).
    bool CommitValue(CParameter* item, int element, std::u16string text, int choiceIndex);

    // The controls' notifications.
    void OnEditChange(const std::u16string& text);
    void OnEditKillFocus() { EndEdit(); }
    void OnListSelChange(int index);
    void OnListCloseUp();
    void OnListKillFocus() { EndEdit(); }
    // The keys; true when an editor took the key.
    bool OnKeyEnter();
    bool OnKeyEscape();
    // After Enter in the edit box: the edit box on the next value below.
    void EditNextItem();

    // The "Undo" button: the device's value back into the open editor.
    void OnUndo();
    bool IsUndoEnabled() const;

    State GetState() const { return m_state; }
    bool IsOpen() const { return m_state != State::Closed; }
    CParameter* CurrentItem() const { return m_item; }
    int CurrentElement() const { return m_element; }
    const EditorRect& EditPlace() const { return m_editPlace; }
    const EditorRect& ListPlace() const { return m_listPlace; }
    const std::u16string& EditText() const { return m_editText; }
    bool IsEditModified() const { return m_editModified; }
    const std::vector<std::u16string>& ListEntries() const { return m_listEntries; }
    int ListSelection() const { return m_listSelection; }
    int BitCode(int entry) const { return entry >= 0 && entry < kBitCodeCount ? m_bitCodes[entry] : -1; }

private:
    // BeginEdit's steps.
    bool ToggleChoice(CParameter& item, int element);
    void ChooseWidths(const CParameter& item, int rightX, int width);
    void OpenEditBox(const CParameter& item);
    void OpenChoiceList(CParamGroup* group, const CParameter& item);
    void OpenBitList(const CParameter& item);
    void ShowListAt();
    void ShowStatus(const std::u16string& text);
    void CommitEditBox();
    void CommitList();
    void Repaint();
    int FindListEntry(const std::u16string& prefix) const;

    // CommitValue's steps (ParamViewEditorCommit.cpp).
    bool ConfirmImmediate(const CParameter& item, const std::u16string& text);
    bool StoreValue(CParameter& item, int element, const std::u16string& text, int choiceIndex);
    void CopyToDeviceNames(const CParameter& item);
    void WriteNow(CParameter& item, CComPort* port);
    // The page lock of the edited group (the current one when none was given), waited for with
    // the window turning; not owned when the worker kept it past kPageLockWaitMs. Owned and empty
    // without a group.
    std::unique_lock<std::recursive_mutex> LockGroup();

    CParamViewCore& m_core;
    CNoEditorFrame m_noFrame;
    IParamViewEditorFrame* m_frame = &m_noFrame;
    IParamViewEditorControls* m_controls = nullptr;

    State m_state = State::Closed;
    CParamGroup* m_group = nullptr;
    CParameter* m_item = nullptr;
    int m_element = 0;
    CParamDisplayItem* m_displayItem = nullptr;
    std::u16string m_editText;
    bool m_editModified = false;
    std::vector<std::u16string> m_listEntries;
    int m_listSelection = -1;
    std::array<int, kBitCodeCount> m_bitCodes{};
    int m_bitEntryCount = 0;
    int m_topY = 0;
    int m_rightX = 0;
    int m_listWidth = 0;
    int m_editWidth = 0;
    EditorRect m_editPlace;
    EditorRect m_listPlace;
    bool m_cancel = false;
    bool m_enter = false;
};
