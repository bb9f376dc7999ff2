/*
 * Places an edit box or a drop-down list over a parameter's value, or switches a two-choice value
 * directly, and hands the confirmed text to CommitValue. BeginEdit closes the previous edit,
 * records group, item and element, and opens the editor. Control notifications and keys then
 * update m_editText or m_listSelection until Enter, a list close-up, Escape or a focus loss ends
 * the edit through EndEdit. m_state gates these calls, so a notification for an editor that is not
 * open is dropped. m_item and m_element outlive the closing, because the commit and the move to
 * the next row still need them.
 */
#include "app/view/ParamViewEditor.h"

#include "app/view/ParamViewCore.h"
#include "common/Host.h"
#include "common/StringTools.h"
#include "common/Utf8.h"
#include "model/ParamGroup.h"
#include "model/Parameter.h"

#include <QString>

#include <algorithm>
#include <cctype>

namespace {

constexpr int kDefaultLineHeight = 20;

// An empty prefix matches, so an item without a value text selects the first list entry.
bool StartsWithIgnoringCase(const std::u16string& text, const std::u16string& prefix)
{
    return QString::fromStdU16String(text).startsWith(QString::fromStdU16String(prefix), Qt::CaseInsensitive);
}

// A catalogue line of a bit list, "L0012:name...": its label number and where its name begins.
bool ParseCatalogueLine(const std::u16string& text, int& number, std::size_t& nameStart)
{
    if (text.size() < 3 || text[0] != u'L')
        return false;
    std::size_t at = 1;
    number = 0;
    // At most four digits are taken: "L0012:name" gives number 12 and a name start of 6, while a
    // fifth digit fails the colon test below.
    while (at < text.size() && at <= 4 && text[at] >= u'0' && text[at] <= u'9')
        number = number * 10 + (text[at++] - u'0');
    if (at == 1 || at >= text.size() || text[at] != u':')
        return false;
    nameStart = at + 1;
    return true;
}

} // namespace

CParamViewEditor::CParamViewEditor(CParamViewCore& core) : m_core(core) {}

void CParamViewEditor::SetFrame(IParamViewEditorFrame* frame)
{
    // m_frame is never null, which is why its callers use it unchecked.
    m_frame = frame != nullptr ? frame : &m_noFrame;
}

bool CParamViewEditor::BeginEdit(CParamGroup* group, CParameter* item, int element, int rightX, int topY, int width)
{
    if (item == nullptr || !item->TestWriteFlags(kWriteWritable | kWriteInPlace))
        return false;
    // Must run before the members below change, since it closes the edit they still describe; that
    // edit's text is dropped, not committed.
    EndEdit();
    m_group = group;
    m_item = item;
    m_element = element;
    {
        // The lock ends with this block. ToggleChoice below may ask for confirmation and take the
        // port lock, and holding the page there would reverse the port-first order.
        const std::unique_lock<std::recursive_mutex> page = LockGroup();
        if (!page.owns_lock())
            return false;
        item->ClearErrorMark(element);
    }
    if (item->GetFormatKind() == kFormatToggle || item->TestFormatFlags(kTypeToggle)) {
        const bool switched = ToggleChoice(*item, element);
        m_core.SetBusy(false);
        return switched;
    }
    // The editor's texts are taken from values the worker's poll may be storing.
    const std::unique_lock<std::recursive_mutex> page = LockGroup();
    if (!page.owns_lock())
        return false;
    // Set only once the lock is had, so the failure return above leaves no busy mark behind;
    // EndEdit clears it.
    m_core.SetBusy(true);
    m_topY = topY;
    ChooseWidths(*item, rightX, width);
    const std::string& keyword = item->GetTypeKeyword();
    // The flag is tested before the keyword, so a bit list opens as one whatever its keyword says.
    if (item->TestFormatFlags(kTypeBitList)) {
        OpenBitList(*item);
    } else if (keyword == "STRING" || keyword == "RANGE") {
        OpenEditBox(*item);
    } else if (keyword == "SET" || keyword == "ENUM") {
        OpenChoiceList(group, *item);
    } else {
        IHost::Current().ShowSystemMessage(kUnknownRangeText, "", SystemIcon::Warning);
        OpenEditBox(*item);
    }
    return true;
}

bool CParamViewEditor::ToggleChoice(CParameter& item, int element)
{
    std::optional<std::u16string> other;
    bool first = false;
    {
        const std::unique_lock<std::recursive_mutex> page = LockGroup();
        if (!page.owns_lock())
            return false;
        other = item.GetOtherChoice(element);
        first = item.IsFirstChoice(element);
    }
    if (!other.has_value())
        return false;
    // The index is that of the new value: when the first choice was current, the other one is 1.
    CommitValue(&item, element, *other, first ? 1 : 0);
    Repaint();
    return true;
}

void CParamViewEditor::ChooseWidths(const CParameter& item, int rightX, int width)
{
    m_rightX = rightX;
    m_listWidth = 100;
    m_editWidth = 150;
    // The first matching format wins. The fixed right edges give fixed left edges: a bit list
    // starts at 330 - 310 = 20, a wide editor at 430 - 290 = 140, a long string at 470 - 250 =
    // 220.
    if (item.TestFormatFlags(kTypeBitList)) {
        m_listWidth = 310;
        m_rightX = 330;
    } else if (item.TestFormatFlags(kTypeLevelBars)) {
        m_listWidth = item.TestFormatFlags(kTypeLevelVariant) ? rightX - 340 : 130;
        m_editWidth = m_listWidth;
    } else if (item.TestFormatFlags(kTypeWideEditor)) {
        m_editWidth = 290;
        m_rightX = 430;
    } else if (item.GetTypeKeyword() == "STRING" && item.GetLength() >= 16) {
        m_editWidth = 250;
        m_rightX = 470;
    }
    // Only the edit box follows the caller's width; a list keeps the one chosen above.
    if (width != -1)
        m_editWidth = width;
}

void CParamViewEditor::OpenEditBox(const CParameter& item)
{
    // CommitEditBox stores only a modified text, so Enter on an untouched box just closes it.
    m_editModified = false;
    const int fontHeight = m_controls != nullptr ? std::abs(m_controls->EditFontHeight()) : 0;
    int h = fontHeight != 0 ? fontHeight : kDefaultLineHeight;
    if (item.TestFormatFlags(kTypeWideEditor))
        h *= 3;
    else if (item.GetTypeKeyword() == "STRING" && item.GetLength() > 15)
        h *= 2;
    // A taller box is raised by half its excess over 20 pixels to stay centred on the row. With h
    // = 20 the height is 32 and the top is m_topY + 4 - 6; with h = 12 the height is 20 and
    // nothing is raised.
    const int height = h + h / 2 + 2;
    int top = m_topY + 4;
    if (height > 20)
        top -= (height - 20) / 2;
    m_editPlace = {m_rightX - m_editWidth, top, m_editWidth, height};
    m_editText = item.GetValueText(m_element).value_or(std::u16string());
    m_state = State::EditBox;
    if (m_controls != nullptr)
        m_controls->ShowEditBox(m_editPlace, m_editText);
    ShowStatus(item.TestFormatFlags(kTypeWideEditor) ? u"STRING" : item.GetFormatText().GetText());
}

void CParamViewEditor::OpenChoiceList(CParamGroup* group, const CParameter& item)
{
    // All bits set offers every choice, and shifting right keeps it at -1 however many choices
    // follow.
    int32_t mask = -1;
    std::u16string choices;
    if (group != nullptr) {
        if (std::optional<std::u16string> text = group->GetChoiceMask(item, mask, m_element))
            choices = std::move(*text);
    }
    if (group == nullptr || choices.empty())
        choices = item.GetFormatText().GetText();
    if (choices.size() > kMaxChoiceChars)
        choices.resize(kMaxChoiceChars);

    m_listEntries.clear();
    // The first word of the text is the format's keyword, not a choice, so reading starts after
    // the first blank.
    const std::size_t blank = choices.find(u' ');
    std::u16string_view rest = blank == std::u16string::npos ? std::u16string_view() : std::u16string_view(choices).substr(blank + 1);
    while (!rest.empty()) {
        std::u16string token;
        const std::size_t next = NextTokenW(rest, token);
        if ((mask & 1) != 0 && !token.empty())
            m_listEntries.push_back(std::move(token));
        // Each token uses up one bit, whether listed or not. With mask 5 and the choices "Off Low
        // High", Off and High are listed and Low is left out.
        mask >>= 1;
        if (next == std::u16string_view::npos)
            break;
        rest.remove_prefix(next);
    }
    m_listSelection = FindListEntry(item.GetValueText(m_element).value_or(std::u16string()));
    ShowListAt();
    ShowStatus(item.GetFormatText().GetText());
}

void CParamViewEditor::OpenBitList(const CParameter& item)
{
    // Entry 0 stands for no catalogue line and has code -1. From here m_listEntries and m_bitCodes
    // grow together, because StoreValue looks up the code by the list index.
    m_listEntries.assign(1, u"-");
    m_bitCodes.fill(0);
    m_bitCodes[0] = -1;
    m_bitEntryCount = 1;
    // The first line of the value list holds the separator that ends each name; when it is empty,
    // the list offers only "-".
    const std::u16string separator = item.GetValue(0);
    const int lines = std::min(CTextLines(item.GetValueList()).CountLines(), kBitCodeCount);
    for (int i = 0; i < lines && m_bitEntryCount < kBitCodeCount; ++i) {
        const std::u16string text = item.GetValue(i);
        int number = 0;
        std::size_t nameStart = 0;
        if (separator.empty() || !ParseCatalogueLine(text, number, nameStart))
            continue;
        const std::size_t cut = text.find(separator, nameStart);
        if (cut == std::u16string::npos)
            continue;
        // With separator ";" the line "L0012:Pump;" adds the entry "Pump" with code 12.
        m_listEntries.push_back(text.substr(nameStart, cut - nameStart));
        m_bitCodes[m_bitEntryCount++] = number;
    }
    m_listSelection = FindListEntry(item.GetValueText(m_element).value_or(std::u16string()));
    ShowListAt();
    ShowStatus(item.GetFormatText().GetText());
}

void CParamViewEditor::ShowListAt()
{
    m_listPlace = {m_rightX - m_listWidth, m_topY + 1, m_listWidth, kListHeight};
    m_state = State::List;
    if (m_controls != nullptr)
        m_controls->ShowList(m_listPlace, m_listEntries, m_listSelection);
}

void CParamViewEditor::ShowStatus(const std::u16string& text)
{
    m_frame->SetStatusText(text.substr(0, kStatusChars));
}

int CParamViewEditor::FindListEntry(const std::u16string& prefix) const
{
    // The first match wins, and -1 means that no entry is selected.
    for (std::size_t i = 0; i < m_listEntries.size(); ++i) {
        if (StartsWithIgnoringCase(m_listEntries[i], prefix))
            return static_cast<int>(i);
    }
    return -1;
}

void CParamViewEditor::EndEdit()
{
    if (m_state == State::Closed)
        return;
    // Closed first: hiding a focused control reports its focus loss, which comes back here.
    m_state = State::Closed;
    if (m_controls != nullptr)
        m_controls->HideEditors();
    m_frame->SetStatusText(u"");
    // Cleared so that the next edit does not inherit the key that ended this one.
    m_cancel = m_enter = false;
    m_core.EndMimicEdit();
    Repaint();
    m_core.SetBusy(false);
}

void CParamViewEditor::Repaint()
{
    if (m_controls != nullptr)
        m_controls->Repaint();
}

void CParamViewEditor::OnEditChange(const std::u16string& text)
{
    if (m_state != State::EditBox)
        return;
    m_editText = text.substr(0, kMaxEditChars);
    m_editModified = true;
    // m_enter holds from the Enter key until EndEdit, so a change reported in between is committed
    // at once.
    if (m_enter)
        CommitEditBox();
}

void CParamViewEditor::OnListSelChange(int index)
{
    if (m_state != State::List)
        return;
    m_listSelection = index;
    if (m_enter)
        CommitList();
}

void CParamViewEditor::OnListCloseUp()
{
    // Escape sets the state to Closed before the list is hidden, so a close-up caused by the
    // hiding commits nothing.
    if (m_state == State::List)
        CommitList();
}

bool CParamViewEditor::OnKeyEnter()
{
    if (m_state == State::EditBox) {
        m_enter = true;
        m_cancel = false;
        CommitEditBox();
        // Works from the m_item and m_topY of the edit just closed. Enter in a list does not move
        // on.
        EditNextItem();
        return true;
    }
    if (m_state == State::List) {
        m_enter = true;
        m_cancel = false;
        CommitList();
        return true;
    }
    return false;
}

bool CParamViewEditor::OnKeyEscape()
{
    if (m_state == State::Closed)
        return false;
    m_cancel = true;
    m_enter = false;
    EndEdit();
    return true;
}

void CParamViewEditor::CommitEditBox()
{
    if (!m_cancel && m_editModified) {
        const std::u16string text = m_editText;
        m_editModified = false;
        // The box is closed before the commit, which may open a confirmation dialog; the resulting
        // focus loss then finds nothing to close. The text was copied for the same reason.
        EndEdit();
        if (!text.empty())
            CommitValue(m_item, m_element, text, -1);
        m_core.SetBusy(false);
    }
    // Closes the box when it was unmodified; after a commit it returns at once.
    EndEdit();
}

void CParamViewEditor::CommitList()
{
    // A selection outside the list gives an empty text, which stores nothing.
    const bool chosen = m_listSelection >= 0 && m_listSelection < static_cast<int>(m_listEntries.size());
    const std::u16string text = chosen ? m_listEntries[m_listSelection] : std::u16string();
    const int choice = FindListEntry(text);
    if (!text.empty())
        CommitValue(m_item, m_element, text, choice);
    EndEdit();
}

void CParamViewEditor::EditNextItem()
{
    // An item written at once ends the run here; only those written with the other changes lead on
    // to the next row.
    if (m_item == nullptr || !m_item->TestWriteFlags(kWriteWithChanges))
        return;
    if (m_displayItem != nullptr) {
        m_displayItem->NextEditableCell();
        return;
    }
    CParamGroup* group = m_core.GetCurrentGroup();
    if (group == nullptr)
        return;
    const auto& items = group->Items();
    const auto current = std::find_if(items.begin(), items.end(), [this](const auto& p) { return p.get() == m_item; });
    if (current == items.end())
        return;
    const int sx = m_core.View().scroll.x;
    const int sy = m_core.View().scroll.y;
    for (int row = static_cast<int>(current - items.begin()) + 1; row < group->GetItemCount(); ++row) {
        CParameter* next = group->GetParam(row);
        const std::string& keyword = next->GetTypeKeyword();
        // m_topY is a window position, so the row top is converted the same way as for BeginEdit:
        // a row top of 245 scrolled by 100 gives 140. Rows above the edited place and rows that
        // open a list are passed over.
        if (group->GetRowTop(row) - sy - 5 < m_topY || keyword == "SET" || keyword == "ENUM")
            continue;
        // BeginEdit would switch such a value instead of opening an editor, so Enter stops before
        // it.
        if (next->GetFormatKind() == kFormatToggle || next->TestFormatFlags(kTypeToggle))
            return;
        // Element LENGTH is already past the item's end.
        const int element = m_element >= next->GetLength() ? 0 : m_element;
        BeginEdit(group, next, element, group->GetCellEdge(row, element) - sx, group->GetRowTop(row) - sy - 5, -1);
        return;
    }
}

void CParamViewEditor::OnUndo()
{
    if (m_item == nullptr)
        return;
    std::u16string device;
    {
        const std::unique_lock<std::recursive_mutex> page = LockGroup();
        if (!page.owns_lock())
            return;
        device = m_item->GetDeviceValue(m_element);
    }
    if (m_state == State::EditBox) {
        m_editText = device;
        // Marked as typed so that Enter commits the device's value; until then the model keeps the
        // edited one.
        m_editModified = true;
        if (m_controls != nullptr)
            m_controls->ReplaceEditText(device);
    } else if (m_state == State::List) {
        // A device value that is not in the list gives -1, and committing that stores nothing.
        m_listSelection = FindListEntry(device);
        if (m_controls != nullptr)
            m_controls->SelectListEntry(m_listSelection);
    }
    Repaint();
}

bool CParamViewEditor::IsUndoEnabled() const
{
    if (m_state == State::Closed || m_item == nullptr)
        return false;
    // Asked on every update of the commands: a poll storing the group's values meanwhile leaves
    // it disabled until the next.
    CParamGroup* group = m_group != nullptr ? m_group : m_core.GetCurrentGroup();
    std::unique_lock<std::recursive_mutex> page;
    if (group != nullptr) {
        // Tries once without waiting, unlike LockGroup, which would hold up each update of the
        // commands.
        page = group->TryPageLock();
        if (!page.owns_lock())
            return false;
    }
    const std::u16string device = m_item->GetDeviceValue(m_element);
    // Compares the device's value with the stored one, not with the text being typed.
    return !device.empty() && device != m_item->GetValue(m_element);
}
