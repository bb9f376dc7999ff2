/*
 * Draws a page that has a title and frame but no values, and answers the compare and write calls
 * without using the port. CompareSettings and WriteChanges go through CompareWithDevice and
 * WriteToDevice, whose fixed results decide that nothing differs and nothing is sent.
 */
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

int CFrameOnlyGroup::CompareSettings(CComPort* port, CProgressLogDlg* progress, uint32_t readMask, uint32_t writeMask,
                                     CCompareResultGroup*)
{
    return CompareWithDevice(port, progress, readMask, writeMask) ? kCompareDifferent : kCompareSame;
}

int CFrameOnlyGroup::WriteToDevice(CComPort*, CProgressLogDlg*, int)
{
    return 0;
}

bool CFrameOnlyGroup::WriteChanges(CComPort* port, CProgressLogDlg* progress, int mode, CChangeLog*)
{
    // The count of 0 is dropped: true tells the caller that the write went through, not that
    // something was written.
    WriteToDevice(port, progress, mode);
    return true;
}

void RegisterFrameOnlyGroup(CGroupTypeRegistry& registry)
{
    registry.Register("CFrameOnlyGroup", [] { return std::make_unique<CFrameOnlyGroup>(); },
                      {CFrameOnlyGroup::kGroupType});
}
