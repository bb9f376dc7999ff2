// CParamGroup: the rules that work on a group's items once it is read: folding indexed items,
// attributes after a change of access level, the setting-group rule, choice masks, hidden delay
// items, sections and the names that the output matrix assigns.

#include "model/ParamGroup.h"

#include "comm/ComPort.h"
#include "comm/ItemDescription.h"
#include "common/LineTools.h"
#include "model/GroupType.h"
#include "model/ParamTypeCode.h"

#include <algorithm>

namespace {

// Folding looks for "[1]" to "[699]".
constexpr int kLastFoldedIndex = 699;

std::u16string TrimmedBlanks(std::u16string text)
{
    const std::size_t first = text.find_first_not_of(u' ');
    // Text of blanks alone must leave here, since substr throws when it starts at npos. Other
    // white space, such as tabs, is kept.
    if (first == std::u16string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(u' ') - first + 1);
}

// Markers that open a section of their own number, and those that end any section.
bool OpensSection(int32_t code)
{
    return code == kCodeOpensSection || code == kCodeNotWithChanges || code == kCodeNotInWriteAll ||
           code == kCodeCondition || code == kCodeHidden;
}

bool EndsSection(int32_t code)
{
    switch (code) {
    case kCodeSectionHeading: case kCodeBarSection: case kCodePageEndsBefore: case kCodeMatrixGrid: case kCodeBitList:
    case kCodeGridRows: case kCodeTableLayout: case kCodeBarChart: case kCodeOneSlope: case kCodeTwoSlopes:
    case kGroupTypeArcUnits: case kCodeBlockEnd:
        return true;
    default:
        // The runs 1 to 7, 14 to 16, 26 to 31 and 41 to 43.
        return (code >= kCodeNewSection && code <= kCodeQuietMarker) ||
               (code >= kCodeTableBlock && code <= kGroupTypeMatrixThirdPage) ||
               (code >= kGroupTypeLogic && code <= kGroupTypeIec103) ||
               (code >= kCodeChoiceMask && code <= kCodeKeypad);
    }
}

} // namespace

// Turns an item named with "[a]" into line a of the item before it. The index has to rise pass by
// pass: in X, X[1], X[2] the first pass removes X[1], which brings X[2] next to X for the second.
// A pass that folds nothing ends the work, so after X[1] a lone X[3] stays an item. False means
// that an indexed item had none before it; folds made until then remain.
bool CParamGroup::FoldIndexedItems()
{
    bool folded = true;
    for (int a = 1; a <= kLastFoldedIndex && folded; ++a) {
        folded = false;
        const std::string suffix = "[" + std::to_string(a) + "]";
        // No step forward after a removal, because the next item has moved into place i.
        for (std::size_t i = 0; i < m_items.size();) {
            const CParameter& item = *m_items[i];
            const std::size_t at = item.GetName().find(suffix);
            if (at == std::string::npos || at == 0) {
                ++i;
                continue;
            }
            if (i == 0)
                return false;
            CParameter& front = *m_items[i - 1];
            // Both the value and the device's value move over, so a difference between them
            // outlasts the fold. They are taken before RemoveItems, after which item must not be
            // used.
            front.GetValueList().SetLine(a, TrimmedBlanks(item.GetValue(0)));
            front.GetDeviceValueList().SetLine(a, TrimmedBlanks(item.GetDeviceValue(0)));
            RemoveItems(i, 1);
            folded = true;
        }
    }
    return true;
}

// The items must be walked in page order: a marker's code acts on the item after it, and
// ApplyTypeCode returns the code that the following item starts with, while run carries its state
// through the whole group.
void CParamGroup::ReapplyAttributes(const std::vector<std::string>* lockExempt)
{
    CTypeCodeRun run;
    // A condition block left open by the group before ends here.
    CParameter scratch;
    scratch.ApplyTypeCode(kCodeBlockEnd, run);
    int32_t code = kCodeNone;
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        CParameter& item = *m_items[i];
        // In the output matrix the fourth and fifth items start without a code, whatever the items
        // before them left.
        if (m_groupType == kGroupTypeOutputMatrix && (i == 3 || i == 4))
            code = kCodeNone;
        if (TakeMarker(item, code))
            continue;
        // The reset has to come before the access words and the type code, or it would wipe out
        // what they set.
        if (item.TestReadFlags(kReadDescriptionPending))
            item.ResetFlags();
        item.ApplyAccessWords(lockExempt);
        code = item.ApplyTypeCode(code, run);
        item.ApplyInfo();
    }
    // ReadValues looks at this flag after reading the item table and links the device model again
    // while it is set.
    m_structureChanged = false;
}

void CParamGroup::ShareAttributesFrom(CParameter& firstGroupItem)
{
    for (const auto& item : m_items) {
        if (item.get() != &firstGroupItem && !item->IsMarker() && item->GetName() == firstGroupItem.GetName())
            item->ShareAttributes(firstGroupItem);
    }
}

// Only the active item of the setting-group rule can be disabled, and it is recognised by address,
// not by name. It stays enabled while the digital input's first element is "-".
bool CParamGroup::IsItemEnabled(const CParameter& item) const
{
    if (!m_settingGroup || &item != m_settingGroup->active)
        return true;
    return m_settingGroup->digitalInput->GetValue(0) == u"-";
}

// Relies on fixed places after the first choice mask marker: the mask list, the selector, then the
// item the mask applies to. The selector's choice for the element picks the element of the mask
// list, so choice 2 gives mask number 2 counted from 0. Any other item gets no mask and a result
// of -1.
std::optional<std::u16string> CParamGroup::GetChoiceMask(const CParameter& item, int32_t& result, int element)
{
    result = -1;
    const auto marker = std::find_if(m_items.begin(), m_items.end(), [](const auto& p) {
        return CParameter::MarkerCode(p->GetName()) == kCodeChoiceMask;
    });
    if (marker == m_items.end())
        return std::nullopt;
    const int at = static_cast<int>(marker - m_items.begin());
    CParameter* maskList = GetParam(at + 1);
    CParameter* selector = GetParam(at + 2);
    const CParameter* target = GetParam(at + 3);
    if (maskList == nullptr || selector == nullptr || target == nullptr || target->GetName() != item.GetName())
        return std::nullopt;
    result = maskList->GetValueInt(selector->FindEnumIndex(element));
    return maskList->GetFormatText().GetText();
}

// The delay type is found by place: directly before a "Delay_" item, two before the others. The
// two branches are opposites. With every element at choice 0, "Delay_" shows and "Tp_" hides; with
// every element at 3 it is the reverse; with 0 and 3 mixed both show. Without a delay type in that
// place nothing is hidden.
bool CParamGroup::IsDelayItemHidden(const CParameter& item, int position)
{
    const std::string& name = item.GetName();
    const auto delayTypeAt = [this](int at) -> CParameter* {
        CParameter* p = GetParam(at);
        return p != nullptr && p->GetName().starts_with("DelayType") ? p : nullptr;
    };
    if (name.starts_with("Delay_")) {
        CParameter* delayType = delayTypeAt(position - 1);
        if (delayType == nullptr)
            return false;
        if (item.GetLength() <= 0)
            return true;
        for (int i = 0; i < item.GetLength(); ++i) {
            if (delayType->FindEnumIndex(i) == 0 || delayType->GetValue(i) == u" ")
                return false;
        }
        return true;
    }
    if (name.starts_with("Tp_") || name.starts_with("K1_") || name.starts_with("InvDelay_")) {
        CParameter* delayType = delayTypeAt(position - 2);
        if (delayType == nullptr)
            return false;
        for (int i = 0; i < item.GetLength(); ++i) {
            if (delayType->FindEnumIndex(i) != 0)
                return false;
        }
        return true;
    }
    return false;
}

int32_t CParamGroup::GetItemSection(std::string_view name) const
{
    int32_t section = 0;
    for (const auto& item : m_items) {
        if (const std::optional<int32_t> marker = CParameter::MarkerCode(item->GetName())) {
            // Opening is tested first, so a new section replaces the one before without an end
            // marker between them, and a code that both tests accept still opens.
            if (OpensSection(*marker))
                section = *marker;
            else if (EndsSection(*marker))
                section = 0;
            continue;
        }
        // An item of this name outside any section does not end the search; a later one inside a
        // section still counts. The result 0 means no section.
        if (section != 0 && item->GetName() == name)
            return section;
    }
    return 0;
}

// Names go to items by position, up to the end of the shorter list. An unchanged name keeps its
// label and description; a new one loses both, and they stay empty if there is no port, the name
// is "-" or the read fails.
void CParamGroup::AssignItemNames(const std::vector<std::string>& names, CComPort* port, CProgressLogDlg* progress)
{
    const std::size_t count = std::min(names.size(), m_items.size());
    for (std::size_t i = 0; i < count; ++i) {
        std::string_view name = names[i];
        if (name.starts_with("dbItem_"))
            name.remove_prefix(7);
        CParameter& item = *m_items[i];
        if (item.GetName() == name)
            continue;
        item.SetName(name);
        item.SetLabel({});
        item.SetDescription({});
        if (name == "-" || port == nullptr)
            continue;
        ItemDescription record;
        if (port->ReadItemDescription(item.GetName(), record, progress)) {
            item.SetDescription(record.description);
            item.SetLabel(record.label);
        }
    }
}
