#include "groups/FrameOnlyGroup.h"

CFrameOnlyGroup::CFrameOnlyGroup()
{
    SetGroupType(kGroupType);
}

bool CFrameOnlyGroup::Draw(PageContext& page)
{
    return DrawUnderPageLock([&] {
        page.view.pageKind = kGroupType;
        DrawTitle(page, {GetTitleX(), GetTitleY()});
        DrawPageFrame(page);
    });
}

bool CFrameOnlyGroup::CompareWithDevice(CComPort*, CProgressLogDlg*, uint32_t, uint32_t)
{
    return false;
}

int CFrameOnlyGroup::WriteToDevice(CComPort*, CProgressLogDlg*, int)
{
    return 0;
}

void RegisterFrameOnlyGroup(const std::function<void(int32_t type, GroupMaker maker)>& add)
{
    add(CFrameOnlyGroup::kGroupType, [] { return std::make_unique<CFrameOnlyGroup>(); });
}
