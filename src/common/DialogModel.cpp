/*
 * Keeps a modal dialog's control states and turns the user's acts into handler calls. Each User...
 * operation checks that the act is allowed, marks a handler as running, changes the state and then
 * calls the virtual handler. Handlers and setters report through Changed to a single listener,
 * which reads the state back. m_handlerDepth and m_ended are the gates these operations share: an
 * act is refused while a handler runs or after the dialog has ended.
 */
#include "common/DialogModel.h"

#include "common/DialogHost.h"
#include "common/Host.h"

#include <algorithm>
#include <utility>

static_assert(CDialogModel::kIdOk == kResultOk && CDialogModel::kIdCancel == kResultCancel,
              "OK and Cancel end a dialog with their own ids");

// Marks a handler as running for its lifetime, so that acts of the user that arrive while it
// pumps are not taken.
class CDialogModel::HandlerScope {
public:
    // A counter rather than a flag, so an inner scope that ends does not unlock the dialog while
    // an outer one still runs. The destructor also restores it when a handler throws.
    explicit HandlerScope(CDialogModel& dialog) : m_dialog(dialog) { ++m_dialog.m_handlerDepth; }
    ~HandlerScope() { --m_dialog.m_handlerDepth; }
    HandlerScope(const HandlerScope&) = delete;
    HandlerScope& operator=(const HandlerScope&) = delete;

private:
    CDialogModel& m_dialog;
};

CDialogModel::CDialogModel(int templateId, std::u16string caption)
    : m_templateId(templateId), m_caption(std::move(caption))
{
}

CDialogModel::~CDialogModel() = default;

int CDialogModel::DoModal()
{
    return IDialogHost::Current().RunModal(*this);
}

// Resets the end state so the same object can run again; control states are left to OnInitDialog.
// The scope closes before Changed, so the listener already sees no handler running. OnInitDialog
// may itself end the dialog, so callers check IsEnded afterwards.
void CDialogModel::StartModal()
{
    m_ended = false;
    m_result = kIdCancel;
    {
        HandlerScope scope(*this);
        OnInitDialog();
    }
    Changed();
}

// Only records the end: a handler that calls this still runs on to its return, and a later call
// replaces the result. Both members are set before the listener is told.
void CDialogModel::EndDialog(int result)
{
    m_ended = true;
    m_result = result;
    Changed();
}

bool CDialogModel::Accepts(int id) const
{
    const DialogControl* control = ControlState(id);
    return control != nullptr && control->enabled && control->visible && m_handlerDepth == 0 && !m_ended;
}

// The result says whether the click was taken, not what it did. The check is toggled before
// OnCommand, so the handler reads the new state.
bool CDialogModel::UserClick(int id)
{
    if (!Accepts(id))
        return false;
    HandlerScope scope(*this);
    DialogControl& control = Control(id);
    if (control.kind == DialogControlKind::CheckBox) {
        control.checked = !control.checked;
        Changed();
    }
    OnCommand(id);
    return true;
}

bool CDialogModel::UserType(int id, std::u16string_view text)
{
    if (!Accepts(id))
        return false;
    DialogControl& control = Control(id);
    if (control.kind != DialogControlKind::Edit || control.readOnly)
        return false;
    // The limit counts UTF-16 units: with maxLength 5, "1234567" is stored as "12345".
    if (control.maxLength > 0 && text.size() > static_cast<size_t>(control.maxLength))
        text = text.substr(0, static_cast<size_t>(control.maxLength));
    HandlerScope scope(*this);
    control.text.assign(text);
    Changed();
    OnEditChange(id);
    return true;
}

bool CDialogModel::UserSelect(int id, int index)
{
    if (!Accepts(id))
        return false;
    DialogControl& control = Control(id);
    // An index below 0 is refused, so a user's act cannot clear the selection; the dialog can,
    // through SetSelection.
    if (control.kind != DialogControlKind::List || index < 0 || static_cast<size_t>(index) >= control.items.size())
        return false;
    HandlerScope scope(*this);
    control.selection = index;
    Changed();
    OnSelChange(id);
    return true;
}

bool CDialogModel::UserScroll(int id, int position)
{
    if (!Accepts(id))
        return false;
    DialogControl& control = Control(id);
    if (control.kind != DialogControlKind::Slider)
        return false;
    HandlerScope scope(*this);
    // std::clamp needs low <= high, which the inner max ensures; with an inverted range the
    // position becomes low. In a range of 0 to 100, 130 becomes 100.
    control.position = std::clamp(position, control.low, std::max(control.low, control.high));
    Changed();
    OnScroll(id);
    return true;
}

bool CDialogModel::UserSelectMany(int id, std::vector<int> indexes)
{
    if (!Accepts(id))
        return false;
    DialogControl& control = Control(id);
    if (control.kind != DialogControlKind::List || !control.multiSelect)
        return false;
    // All indexes are checked before anything changes, so one bad index refuses the whole act. An
    // empty list passes and clears the selection.
    for (int index : indexes) {
        if (index < 0 || static_cast<size_t>(index) >= control.items.size())
            return false;
    }
    HandlerScope scope(*this);
    SetSelections(id, std::move(indexes));
    OnSelChange(id);
    return true;
}

bool CDialogModel::UserClose()
{
    if (m_handlerDepth > 0 || m_ended)
        return false;
    // Accepts would refuse a missing control, but a dialog without a Cancel button can still be
    // closed, so the conditions are tested separately here.
    const DialogControl* cancel = ControlState(kIdCancel);
    if (cancel != nullptr && (!cancel->enabled || !cancel->visible))
        return false;
    HandlerScope scope(*this);
    OnCancel();
    return true;
}

const DialogControl* CDialogModel::ControlState(int id) const
{
    const auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : &it->second;
}

std::vector<int> CDialogModel::ControlIds() const
{
    std::vector<int> ids;
    for (const auto& [id, control] : m_controls)
        ids.push_back(id);
    return ids;
}

void CDialogModel::OnCommand(int id)
{
    if (id == kIdOk)
        OnOK();
    else if (id == kIdCancel)
        OnCancel();
}

// Adding an id again reuses its entry, replacing kind and text but keeping the other state. The
// reference stays valid as more controls are added, because std::map does not move its elements.
DialogControl& CDialogModel::AddControl(int id, DialogControlKind kind, std::u16string text)
{
    DialogControl& control = m_controls[id];
    control.kind = kind;
    control.text = std::move(text);
    return control;
}

// A control the dialog never declared is a programming error: at() says so at once.
DialogControl& CDialogModel::Control(int id)
{
    return m_controls.at(id);
}

const DialogControl& CDialogModel::Control(int id) const
{
    return m_controls.at(id);
}

void CDialogModel::SetCaption(std::u16string caption)
{
    m_caption = std::move(caption);
    ++m_captionRevision;
    Changed();
}

void CDialogModel::SetText(int id, std::u16string text)
{
    DialogControl& control = Control(id);
    control.text = std::move(text);
    // Counted even when the text is the same, so a view also replaces what the user has typed
    // since.
    ++control.textRevision;
    Changed();
}

void CDialogModel::EnableControl(int id, bool on)
{
    DialogControl& control = Control(id);
    if (control.enabled == on)
        return;
    control.enabled = on;
    Changed();
}

void CDialogModel::SetReadOnly(int id, bool on)
{
    Control(id).readOnly = on;
    Changed();
}

void CDialogModel::SetCheck(int id, bool on)
{
    Control(id).checked = on;
    Changed();
}

void CDialogModel::ResetList(int id)
{
    DialogControl& control = Control(id);
    control.items.clear();
    // The old indexes would point at removed entries, or at unrelated ones once the list is
    // refilled.
    control.selection = -1;
    control.selections.clear();
    Changed();
}

void CDialogModel::AddListItem(int id, std::u16string text)
{
    Control(id).items.push_back(std::move(text));
    Changed();
}

// The index is stored unchecked and OnSelChange is not called; SelectedText returns an empty text
// for an index outside the list.
void CDialogModel::SetSelection(int id, int index)
{
    Control(id).selection = index;
    Changed();
}

void CDialogModel::SetMultiSelect(int id)
{
    Control(id).multiSelect = true;
}

void CDialogModel::SetSelections(int id, std::vector<int> indexes)
{
    // std::unique drops only neighbouring duplicates, so the sort must come first: 3, 1, 3 becomes
    // 1, 3.
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    Control(id).selections = std::move(indexes);
    Changed();
}

std::u16string CDialogModel::SelectedText(int id) const
{
    const DialogControl& control = Control(id);
    if (control.selection < 0 || static_cast<size_t>(control.selection) >= control.items.size())
        return {};
    return control.items[static_cast<size_t>(control.selection)];
}

void CDialogModel::SetProgressRange(int id, int low, int high)
{
    DialogControl& control = Control(id);
    control.low = low;
    control.high = high;
    Changed();
}

void CDialogModel::SetProgressPos(int id, int position)
{
    DialogControl& control = Control(id);
    // A handler may report the same position repeatedly while it works; the listener is called
    // only when it moves.
    if (control.position == position)
        return;
    control.position = position;
    Changed();
}

void CDialogModel::SetFocus(int id)
{
    m_focusId = id;
    Changed();
}

void CDialogModel::SetWaitCursor(bool on)
{
    m_waitCursor = on;
    Changed();
}

void CDialogModel::MoveWindow(const DialogRect& rect)
{
    // The new rectangle counts as the window's place at once, before a view reports it. The
    // revision lets a view notice a move to the same rectangle again, for instance after the user
    // has dragged the window away.
    m_windowRect = rect;
    m_placement = rect;
    ++m_placementRevision;
    Changed();
}

void CDialogModel::Changed()
{
    // Without a view there may be no listener. It is called directly, often in the middle of a
    // handler, so it can see a state the handler has only partly updated.
    if (m_listener)
        m_listener();
}
