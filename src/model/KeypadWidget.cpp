/*
 * Draws a keypad panel on the page and turns a click on one of its keys into a write of that key's
 * code. Build borrows one item from the list, Draw computes the key rectangles and paints them,
 * and OnClick searches those same rectangles, so a click is matched against the last drawing. One
 * key number indexes the rectangles, the symbols and the codes alike. Without an item, before
 * Build or after ForgetItems, nothing is drawn and clicks are refused.
 */
#include "model/KeypadWidget.h"

#include "model/PageRow.h"
#include "model/Parameter.h"
#include "model/SharedGdiObjects.h"
#include "platform/CanvasSelection.h"
#include "shell/PageEditor.h"
#include "shell/WorkerRequests.h"

#include <algorithm>

using platform::CCanvas;
using platform::CCanvasSelection;
using platform::Point;
using platform::Rect;

namespace {

constexpr int kPanelHeight = 279;
constexpr int kInfoKey = 6;
enum Symbol { kBack, kLeft, kUp, kDown, kEnter, kRight, kInfo };
constexpr Symbol kSymbols[] = {kBack, kLeft, kUp, kDown, kEnter, kRight, kInfo};

// Outlined twice: in the wide grey pen, then in the black one, the inside left as it is.
template <typename Shape>
void TwoPenOutline(CCanvas& dc, Shape shape)
{
    // The first pass fills with whatever brush the caller left selected; the null brush then keeps
    // the second pass from painting over it. Shapes may use the argument to grow by one pixel, as
    // the ellipses do.
    CCanvasSelection selection(dc);
    selection.SelectPen(SharedPens()[14]);
    shape(0);
    selection.SelectPen(SharedPens()[11]);
    selection.SelectBrush(platform::Brush::Null());
    shape(1);
}

} // namespace

// Takes the item at index and steps past it. An index outside the list returns false and leaves
// index as it was; the item stays owned by the list.
bool CKeypadWidget::Build(const std::vector<std::unique_ptr<CParameter>>& items, int& index)
{
    m_keyItem = index >= 0 && static_cast<std::size_t>(index) < items.size() ? items[static_cast<std::size_t>(index)].get()
                                                                               : nullptr;
    if (m_keyItem == nullptr)
        return false;
    ++index;
    return true;
}

int CKeypadWidget::Draw(CCanvas& dc, int, int, int row, int& width, const platform::Font&, const platform::Pen&,
                        const platform::Brush&, bool printing)
{
    if (m_keyItem == nullptr)
        return 0;
    const int y = PageRowTop(row);
    CCanvasSelection selection(dc);
    selection.SelectPen(SharedPens()[14]);
    selection.SelectBrush(printing ? platform::Brush::Null() : SharedBrushes()[16]);
    dc.Rectangle({17, y, 567, y + kPanelHeight});
    // The ellipses and keys fill with the selected brush, so brush 16 is set again after a printed
    // panel was drawn with none.
    selection.SelectBrush(SharedBrushes()[16]);
    width = 567;

    // The large ellipse takes five sixths of the panel's inner width, the small one the rest.
    const Rect large{44, y + 27, 457, y + 252};
    const Rect small{457, y + 55, 540, y + 124};
    for (const Rect& ellipse : {large, small})
        TwoPenOutline(dc, [&](int grow) { dc.Ellipse(ellipse.Inflate(grow, grow)); });

    const int columns[] = {110, 203, 297, 391};
    const int rows[] = {y + 53, y + 139, y + 226};
    for (int k = 0; k < kInfoKey; ++k) {
        // Keys run down each column first: key 3 gets column 1 and row 1, so {203, y + 139, 297, y
        // + 226}.
        const int c = k / 2;
        const int r = k % 2;
        m_keys[static_cast<std::size_t>(k)] = {columns[c], rows[r], columns[c + 1], rows[r + 1]};
    }
    m_keys[kInfoKey] = {456, y + 54, 541, y + 125};
    for (int k = 0; k < kKeyCount; ++k)
        DrawKey(dc, k);
    return 14;
}

void CKeypadWidget::DrawKey(CCanvas& dc, int key) const
{
    const Rect& whole = m_keys[static_cast<std::size_t>(key)];
    const int a = whole.Height() / 10;
    const Rect r = whole.Inflate(-a, -a);
    if (key != kInfoKey)
        TwoPenOutline(dc, [&](int) { dc.RoundRect(r, {2 * a, 2 * a}); });

    // The symbol scales with the key's inner width: for b = 77, m is 22, e 11, c 5 and d 7.
    const int b = r.Width();
    const int m = 2 * b / 7;
    const int cy = (r.top + r.bottom) / 2;
    const int e = 2 * b / 14;
    const int h = r.left + m + e;
    const int c = 2 * b / 28;
    const int d = 2 * b / 21;
    CCanvasSelection selection(dc);
    selection.SelectPen(SharedPens()[11]);
    selection.SelectBrush(SharedBrushes()[16]);
    switch (kSymbols[key]) {
    case kUp: {
        const Point p[] = {{r.left + m, r.bottom - m}, {r.left + b / 2, r.top + m}, {r.right - m, r.bottom - m}};
        dc.Polygon(p);
        break;
    }
    case kDown: {
        const Point p[] = {{r.left + m, r.top + m}, {r.left + b / 2, r.bottom - m}, {r.right - m, r.top + m}};
        dc.Polygon(p);
        break;
    }
    case kLeft: {
        const Point p[] = {{r.right - m, r.top + m}, {r.right - m, r.bottom - m}, {r.left + m, cy}};
        dc.Polygon(p);
        break;
    }
    case kRight: {
        const Point p[] = {{r.left + m, r.top + m}, {r.left + m, r.bottom - m}, {r.right - m, cy}};
        dc.Polygon(p);
        break;
    }
    case kBack: {
        const Point p[] = {{r.left + e, cy},      {h, cy - e},          {h, cy - c}, {r.right - e, cy - c},
                           {r.right - e, cy + c}, {h, cy + c},          {h, cy + e}};
        dc.Polygon(p);
        break;
    }
    case kEnter: {
        const int u = 2 * m / 3;
        const int v = r.right - 4 * m / 3;
        const Point p[] = {{r.left + e, cy}, {h, cy - u},          {h, cy - d},          {v, cy - d}, {v, r.top + u},
                           {r.right - u, r.top + u}, {r.right - u, cy + d}, {h, cy + d}, {h, cy + u}};
        dc.Polygon(p);
        break;
    }
    case kInfo: {
        // The dot is as wide as it is high: for b = 71, t is 30 and q is 11, which is 71 - 2 * 30.
        const int t = b / 2 - b / 12;
        const int q = b % 2 + 2 * (b / 12);
        dc.Ellipse({r.left + t, r.top + d, r.right - t, r.top + d + q});
        dc.Rectangle({r.left + t, r.top + d + q + q / 5, r.right - t, r.bottom - d});
        break;
    }
    }
}

void CKeypadWidget::ForgetItems(const std::vector<const CParameter*>& items)
{
    if (std::find(items.begin(), items.end(), m_keyItem) != items.end())
        m_keyItem = nullptr;
}

bool CKeypadWidget::OnClick(int x, int y)
{
    if (m_keyItem == nullptr || !shell::IPageEditor::Current().IsAvailable())
        return false;
    for (int k = 0; k < kKeyCount; ++k) {
        const Rect& key = m_keys[static_cast<std::size_t>(k)];
        // Edges belong to no key, so x = 203 between two columns hits none.
        if (key.left < x && x < key.right && key.top < y && y < key.bottom) {
            // The item is changed and marked before the signal, so the worker finds it ready to
            // write.
            m_keyItem->SetValueInt(0, kKeyCodes[static_cast<std::size_t>(k)]);
            m_keyItem->SetWriteFlags(kWriteChanged);
            m_keyItem->ClearReadFlags(kReadSynchronised);
            shell::IWorkerRequests::Current().Signal(EVT_WRITE_CHANGED_SILENT);
            break;
        }
    }
    // Also reached when the click hit no key; only a missing item or an unavailable editor gives
    // false.
    return true;
}
