// CRecorderView: printing the panels page by page, each page headed by the record caption and
// its page number. The upper window turns its pages; the lower one prints the same panels on each.

#include "records/ui/RecorderView.h"

#include "platform/PainterCanvas.h"
#include "records/Recorder.h"

#include <QFont>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScrollBar>

#include <algorithm>

namespace {

// A page is laid out in units of at least this many device pixels for its shorter side.
constexpr int kPageUnits = 900;
// Room for the page header above the chart.
constexpr int kHeaderHeight = 100;
constexpr int kCaptionMargin = 20;

} // namespace

int CRecorderView::OnFilePrint()
{
    if (!IsLoaded())
        return 0;
    QPrinter printer(QPrinterInfo::defaultPrinter());
    if (QPrinterInfo::defaultPrinter().isNull()) {
        QPrintDialog dialog(&printer, this);
        if (dialog.exec() != QDialog::Accepted)
            return 0;
    }
    return PrintTo(printer);
}

int CRecorderView::OnFilePrintPreview()
{
    if (!IsLoaded())
        return 0;
    QPrinter printer;
    QPrintPreviewDialog preview(&printer, this);
    int pages = 0;
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [this, &pages](QPrinter* target) { pages = PrintTo(*target); });
    preview.exec();
    return pages;
}

void CRecorderView::DrawPageHeader(QPainter& painter, int width, int page, int pages)
{
    painter.save();
    if (m_captionDrawing) {
        m_captionDrawing(painter);
    } else {
        QFont title(QStringLiteral("Arial Unicode"));
        title.setPixelSize(20);
        title.setBold(true);
        QFont text(title);
        text.setPixelSize(16);
        m_recorder->DrawCaption(painter, title, text, kCaptionMargin);
    }
    painter.restore();
    painter.save();
    QFont font(QStringLiteral("Arial Unicode"));
    font.setPixelSize(m_chartFont.height);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(0, 5, width, kHeaderHeight - 5), Qt::AlignHCenter | Qt::AlignTop,
                     QString::asprintf("Page %d/%d", page, pages));
    painter.restore();
}

int CRecorderView::PrintTo(QPagedPaintDevice& device)
{
    if (!IsLoaded())
        return 0;
    const int h = device.width();
    const int v = device.height();
    const int d = std::max(1, std::min(h, v) / kPageUnits);
    const int savedPercent = m_layout.SplitPercent();
    const platform::Rect page{0, 0, h / d, v / d - kHeaderHeight};
    // The lower window keeps its height on the page; the upper one takes the rest.
    const int lowerHeight = m_lower.GetHeight();
    if (!m_layout.Layout(page, m_timeBar->sizeHint().height())) {
        LayoutWindows();
        return 0;
    }
    PlaceStacks();
    const platform::Rect& inner = m_layout.Inner();
    m_axis.SetGeometry(m_duration, m_preTrigger, inner.left + inner.Width() / 2, inner.Width() - 10);
    if (m_layout.SetSplit(page.bottom - lowerHeight - 20))
        PlaceStacks();
    const int pages = m_upper.GetPageCount();
    QPainter painter(&device);
    for (int k = 1; k <= std::max(pages, 1); ++k) {
        if (k > 1)
            device.newPage();
        m_printing = true;
        painter.save();
        painter.scale(d, d);
        m_upper.ScrollToPage(k);
        DrawPageHeader(painter, page.Width(), k, std::max(pages, 1));
        painter.translate(0, kHeaderHeight);
        {
            platform::CPainterCanvas canvas(painter);
            OnDraw(canvas, page);
        }
        painter.restore();
        m_printing = false;
    }
    painter.end();
    m_layout.SetSplitPercent(savedPercent);
    LayoutWindows();
    m_upper.ApplyScrollPos();
    m_lower.ApplyScrollPos();
    Refresh();
    return std::max(pages, 1);
}
