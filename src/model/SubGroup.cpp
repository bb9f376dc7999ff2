/*
 * Turns each line of a text list into one item, in line order, named by its line and appended to
 * the group. The port is used for items without a leading digit, and a progress dialog is
 * optional.
 */
#include "model/SubGroup.h"

#include "common/LineTools.h"
#include "common/ProgressLogDlg.h"
#include "common/Utf8.h"
#include "model/ModelMessage.h"

void CSubGroup::CreateItems(std::u16string_view textList, CComPort* port, CProgressLogDlg* progress)
{
    const int lines = CountTextLinesW(textList);
    for (int i = 0; i < lines; ++i) {
        const std::u16string line = GetTextLineW(textList, i);
        auto item = std::make_unique<CParameter>();
        if (line.size() >= kMaxNameBytes) {
            ShowModelMessage("Too long ID(4)");
        } else {
            item->SetName(Utf16ToUtf8(line));
        }
        // Its elements are read one by one, not with its description.
        item->ClearReadFlags(kReadAllElements);
        // The empty test must come first, because front() of an empty string is undefined; an
        // empty line thus counts as not numbered.
        const bool numbered = !line.empty() && line.front() >= u'0' && line.front() <= u'9';
        if (!numbered) {
            item->ReadInfo(port, 0, nullptr);
            if (progress != nullptr)
                progress->AddLine(item->GetDescription());
        }
        if (progress != nullptr)
            progress->StepSub();
        // The group owns the item from here on; the local pointer is empty afterwards.
        AppendItem(std::move(item));
    }
}
