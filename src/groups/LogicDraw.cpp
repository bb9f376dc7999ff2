// CLogicGroup: the logic page, drawn under the page lock that Draw holds. The model is not locked
// here: edits run on this thread, and a rebuild swaps the model in under the page lock.
#include "groups/LogicGroup.h"

#include "groups/LogicPainter.h"

#include "model/PageView.h"
#include "model/SharedGdiObjects.h"
#include "platform/CanvasSelection.h"

#include <algorithm>

namespace {

constexpr int kRightMargin = 100;
constexpr int kExtentMargin = 150;
constexpr int kBottomMargin = 50;
constexpr int kDragLineWidth = 2;

} // namespace

bool CLogicGroup::Draw(PageContext& page)
{
    // Set before the base class draws, so that this pass uses the latest capacity text.
    SetTitleSuffix(GetCapacityText());
    return CParamGroup::Draw(page);
}

void CLogicGroup::DrawPage(PageContext& page)
{
    DrawBody(page);
}

// Draws the blocks from left to right, each starting kBlockGap past the right edge of the one
// before, then the drag line, and returns the lower edge with its margin. Without blocks the
// margins still give the page an extent.
int CLogicGroup::DrawBody(PageContext& page)
{
    page.view.pageKind = kGroupType;
    platform::CCanvas& dc = page.dc;
    platform::CCanvasSelection selection(dc);
    selection.SelectFont(PageFonts().page);
    selection.SelectPen(SharedPens()[0]);
    dc.SetBkMode(platform::BkMode::Transparent);
    CLogicPainter painter(dc, page.Printing(), *m_model, IsRedirectionMode());
    int x = CLogicPainter::kFirstBlockX;
    int right = x;
    int bottom = CLogicPainter::kPageTop;
    for (int b = 0; b < BlockCount(); ++b) {
        const platform::Rect rect = painter.DrawBlock(*Block(b), x, CLogicPainter::kPageTop, b == 0);
        right = rect.right;
        x = right + CLogicPainter::kBlockGap;
        bottom = std::max(bottom, rect.bottom);
    }
    right += kRightMargin;
    // Taken before the second margin: with the last block ending at 500, the page grows to 500 +
    // 100 + 150 = 750, while pageLayout ends at 700.
    const int extentRight = right;
    // Drawn after the blocks so that the line lies over them, and left out on paper.
    if (connectMode && pickedGate != nullptr && !page.Printing()) {
        platform::CCanvasSelection drag(dc);
        drag.SelectPen(platform::Pen::Solid(kDragLineWidth, platform::Colour::FromColorRef(CLogicPainter::kDragLineRef)));
        dc.MoveTo(pickedGate->layout.outputPoint);
        dc.LineTo(dragPoint);
    }
    right += kRightMargin;
    pageLayout = {CLogicPainter::kFirstBlockX, CLogicPainter::kPageTop, right, bottom};
    page.view.GrowPage(extentRight + kExtentMargin, bottom + kBottomMargin);
    return bottom + kBottomMargin;
}
