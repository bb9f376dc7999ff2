/*
 * Holds a gate's info text: Link attaches the parameter, LoadText then takes the text from it, and
 * does nothing while none is linked.
 */
#include "groups/LogicElementGroup.h"

#include "common/Utf8.h"

void CLogicElementGroup::Link(CParameter* item)
{
    m_item = item;
    if (item != nullptr) {
        item->SetWriteFlags(kWriteChanged);
        item->ClearReadFlags(kReadSynchronised);
    }
}

void CLogicElementGroup::LoadText()
{
    if (m_item == nullptr)
        return;
    SetText(Utf16ToUtf8(m_item->GetValue(0)));
    // Judged on the shortened text; an empty or all-blank one turns the box off.
    m_enabled = m_text.find_first_not_of(' ') != std::string::npos;
}

void CLogicElementGroup::SetText(std::string_view text)
{
    m_text = std::string(Utf8Prefix(text, kMaxTextChars));
}

void CLogicElementGroup::SetEnabledText(bool enabled, std::string_view text)
{
    m_enabled = enabled;
    SetText(text);
}

bool CLogicElementGroup::HitTest(int x, int y) const
{
    return x >= box.left && x < box.right && y >= box.top && y < box.bottom;
}
