// CCreateConfigDlg: the order-code edits, one per position of the selected device type, each
// holding one option character; an accepted character makes its option's assignments, a
// rejected one is answered by a beep and the character the position had when it got the focus.

#include "xrio/CreateConfigDlg.h"

#include "common/Utf8.h"

#include <QtGlobal>

namespace {

// A forced position forcing another in turn stops here, so that options forcing each other
// cannot recurse without end.
constexpr int kMaxForceDepth = CCreateConfigDlg::kMaxOrderCodePositions;

bool IsUpperLetter(char16_t c) { return c >= u'A' && c <= u'Z'; }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

} // namespace

void CCreateConfigDlg::DestroyOrderCodeEdits()
{
    m_quiet = true;
    for (int id : m_editIds) {
        SetText(id, {});
        SetReadOnly(id, false);
        Control(id).visible = false;
    }
    m_quiet = false;
    m_editIds.clear();
    Changed();
    m_editTexts.clear();
}

void CCreateConfigDlg::CreateOrderCodeEdits()
{
    DestroyOrderCodeEdits();
    const int device = GetSelectedDevice();
    if (device < 0)
        return;
    const std::vector<OrderCodeField>& fields = m_devices[device].fields;
    if (fields.size() > static_cast<size_t>(kMaxOrderCodePositions))
        qWarning("Device type %s: order-code positions after the %dth are not shown (%zu in the options file)",
                 m_devices[device].type.c_str(), kMaxOrderCodePositions, fields.size());
    const size_t count = std::min(fields.size(), static_cast<size_t>(kMaxOrderCodePositions));
    m_creating = true;
    for (size_t i = 0; i < count; ++i) {
        const int id = kIdFirstOrderCode + static_cast<int>(i);
        Control(id).visible = true;
        m_editIds.push_back(id);
        m_editTexts.emplace_back();
        if (fields[i].options.empty()) {
            // A position the file gives no option shows that it is undefined.
            PutBack(static_cast<int>(i), u"?");
        } else {
            SetText(id, std::u16string(1, fields[i].options.front().value));
            OnOrderCodeChange(static_cast<int>(i), 0);
        }
        if (fields[i].options.size() < 2)
            SetReadOnly(id, true);
    }
    m_creating = false;
}

int CCreateConfigDlg::EditIndex(int id) const
{
    for (size_t i = 0; i < m_editIds.size(); ++i)
        if (m_editIds[i] == id)
            return static_cast<int>(i);
    return -1;
}

void CCreateConfigDlg::OnEditChange(int id)
{
    const int index = EditIndex(id);
    if (index >= 0)
        OnOrderCodeChange(index, 0);
}

bool CCreateConfigDlg::UserFocus(int id)
{
    const DialogControl* control = ControlState(id);
    if (IsHandlerRunning() || control == nullptr || !control->visible || !control->enabled)
        return false;
    MoveFocus(id);
    return true;
}

void CCreateConfigDlg::MoveFocus(int id)
{
    const int old = FocusId();
    if (old == id)
        return;
    SetFocus(id);
    const int oldIndex = EditIndex(old);
    if (oldIndex >= 0)
        OnOrderCodeKillFocus(oldIndex);
    const int index = EditIndex(id);
    if (FocusId() == id && index >= 0)
        OnOrderCodeSetFocus(index);
}

void CCreateConfigDlg::MoveFocusToNext()
{
    // The tab order: the device type and firmware lists, the edits, then the choice lists.
    const int index = EditIndex(FocusId());
    if (index < 0)
        return;
    MoveFocus(index + 1 < static_cast<int>(m_editIds.size()) ? m_editIds[index + 1] : kIdApplication);
}

void CCreateConfigDlg::OnOrderCodeSetFocus(int index)
{
    const int device = GetSelectedDevice();
    if (device < 0)
        return;
    const OrderCodeField& field = m_devices[device].fields[index];
    std::u16string list = Utf8ToUtf16(field.name);
    for (const OrderCodeOption& option : field.options)
        list += u'\n' + std::u16string(1, option.value) + u" - " + Utf8ToUtf16(option.name);
    SetText(kIdOptionList, list);
    const std::u16string& text = Text(m_editIds[index]);
    m_remembered = text.empty() ? u'?' : text.front();
    m_rejected = false;
}

void CCreateConfigDlg::OnOrderCodeKillFocus(int index)
{
    if (GetSelectedDevice() < 0)
        return;
    if (Text(m_editIds[index]).empty()) {
        m_rejected = true;
        Beep();
        PutBack(index, std::u16string(1, m_remembered));
        MoveFocus(m_editIds[index]);
        return;
    }
    SetText(kIdOptionList, {});
}

void CCreateConfigDlg::PutBack(int index, std::u16string text)
{
    // Restoring runs no change handling: the character put back need not be an option of this
    // position (a rejected forced value), and handling it again would reject it again.
    m_quiet = true;
    SetText(m_editIds[index], text);
    m_quiet = false;
    m_editTexts[index] = std::move(text);
}

void CCreateConfigDlg::Beep()
{
    ++m_beeps;
    if (m_beep)
        m_beep();
}

const OrderCodeOption* CCreateConfigDlg::CurrentOption(int index) const
{
    const int device = GetSelectedDevice();
    const std::u16string& text = Text(m_editIds[index]);
    if (device < 0 || text.empty())
        return nullptr;
    for (const OrderCodeOption& option : m_devices[device].fields[index].options)
        if (option.value == text.front())
            return &option;
    return nullptr;
}

void CCreateConfigDlg::OnOrderCodeChange(int index, int depth)
{
    const int device = GetSelectedDevice();
    if (m_quiet || device < 0)
        return;
    const int id = m_editIds[index];
    std::u16string text = Text(id);
    if (text.empty())
        return;
    const std::vector<OrderCodeOption>& options = m_devices[device].fields[index].options;
    const char16_t style = options.empty() ? u'?' : options.front().value;
    if (IsDigit(style) && !IsDigit(text.front())) {
        // A digits-only edit does not take the key at all.
        PutBack(index, m_editTexts[index]);
        return;
    }
    if (IsUpperLetter(style) && text.front() >= u'a' && text.front() <= u'z') {
        text[0] = static_cast<char16_t>(text[0] - u'a' + u'A');
        PutBack(index, text);
    }
    const OrderCodeOption* option = CurrentOption(index);
    if (option == nullptr) {
        m_rejected = true;
        Beep();
        PutBack(index, std::u16string(1, m_remembered));
        return;
    }
    m_editTexts[index] = text;
    const int forced = option->forcedField;
    if (forced >= 0 && forced < static_cast<int>(m_editIds.size()) && forced != index && depth < kMaxForceDepth) {
        const std::u16string value = Utf8ToUtf16(option->forcedValue);
        // The edit holds one character.
        SetText(m_editIds[forced], value.substr(0, 1));
        OnOrderCodeChange(forced, depth + 1);
    }
    RecomputeReadOnly();
    if (!option->condition.empty()) {
        if (option->sum) {
            const std::string key(CConfigAssignments::KeyOf(option->condition));
            m_assignments.SetAssignment(
                key + "=" + SumOptionValues(m_devices[device].fields, OrderCodeCharacters(), key));
        } else {
            m_assignments.SetAssignment(option->condition);
        }
        if (!option->addCondition.empty())
            m_assignments.SetAssignment(option->addCondition);
        RefreshChoiceLists();
    }
    if (!m_rejected && !m_creating)
        MoveFocusToNext();
    m_rejected = false;
}

void CCreateConfigDlg::RecomputeReadOnly()
{
    const int device = GetSelectedDevice();
    if (device < 0)
        return;
    for (size_t i = 0; i < m_editIds.size(); ++i)
        SetReadOnly(m_editIds[i], m_devices[device].fields[i].options.empty());
    for (size_t i = 0; i < m_editIds.size(); ++i) {
        const OrderCodeOption* option = CurrentOption(static_cast<int>(i));
        // An option naming its own position forces nothing: it would lock the user out of it.
        if (option != nullptr && option->forcedField >= 0 && option->forcedField != static_cast<int>(i) &&
            option->forcedField < static_cast<int>(m_editIds.size()))
            SetReadOnly(m_editIds[option->forcedField], true);
    }
}

std::u16string CCreateConfigDlg::OrderCodeCharacters() const
{
    // One character a position; an empty edit (only while its focus is being restored) gives 0.
    std::u16string characters;
    for (int id : m_editIds) {
        const std::u16string& text = Text(id);
        characters += text.empty() ? u'\0' : text.front();
    }
    return characters;
}
