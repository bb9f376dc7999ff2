/*
 * Adapts a vertical Qt scroll bar to the IStackScrollBar interface, keeping it hidden until it is
 * first placed.
 */
#include "records/ui/StackScrollBarWidget.h"

#include <QSignalBlocker>
#include <QStyle>

#include <algorithm>

CStackScrollBarWidget::CStackScrollBarWidget(QWidget* parent) : QScrollBar(Qt::Vertical, parent)
{
    hide();
}

void CStackScrollBarWidget::SetRange(int minimum, int maximum)
{
    // A new range can clamp the value, which would otherwise emit valueChanged as if the user had
    // moved the bar; the blocker lifts when it goes out of scope.
    const QSignalBlocker blocker(this);
    setRange(minimum, maximum);
}

void CStackScrollBarWidget::SetPageStep(int page)
{
    const QSignalBlocker blocker(this);
    setPageStep(page);
}

void CStackScrollBarWidget::SetPosition(int position)
{
    const QSignalBlocker blocker(this);
    setValue(position);
}

int CStackScrollBarWidget::Width() const
{
    // The bar lives in the view's 14-pixel margin, a pixel away from the stack.
    constexpr int kMarginWidth = 12;
    return std::min(kMarginWidth, style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this));
}

void CStackScrollBarWidget::Place(const platform::Rect& rect)
{
    setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
    show();
}
