/*
 * Draws the caption pane and keeps its folder buttons in step with the frame. The constructor
 * loads the logo and makes a button for each layout entry, whose click hands the folder to the
 * frame; Sync refreshes enabling and captions later. Painting puts the logo down first and the
 * header over it. DrawHeader works on the canvas it is given, so the same header serves the screen
 * and the printer.
 */
#include "app/view/ui/CaptionView.h"

#include "app/view/CaptionViewCore.h"
#include "app/view/GroupViewCore.h"
#include "app/frame/MainFrame.h"
#include "app/document/Morvex3Doc.h"
#include "app/view/ui/FolderButton.h"
#include "model/DevicePageHeader.h"
#include "platform/PainterCanvas.h"

#include <QCoreApplication>
#include <QFile>
#include <QPainter>

namespace {

// Dialog units of the template's font to pixels.
int DluX(int x)
{
    // Whole-number division cuts the fraction off: a button 78 by 14 units becomes 117 by 22
    // pixels, and its top at 51 units lies at 663 / 8 = 82.
    return x * 3 / 2;
}
int DluY(int y)
{
    return y * 13 / 8;
}

} // namespace

CCaptionView::CCaptionView(CMainFrame& frame, const CLanguageTable* table, QWidget* parent)
    : QWidget(parent), m_frame(frame), m_table(table)
{
    setObjectName(QStringLiteral("captionView"));
    setAutoFillBackground(true);
    // Qt fills the pane with this Window color before paintEvent, and DrawLogo reads the same
    // color to replace the logo's background.
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    LoadLogo();
    CFolderButton::Look look;
    // The buttons call these at every paint, so a changed folder shows without a new Look.
    look.folderViewApplies = [this] { return m_frame.FolderViewFlags(2) != 0; };
    look.currentCaption = [this] {
        return CCaptionViewCore::FolderCaption(m_frame.GroupList().CurrentFolder(), m_table);
    };
    for (const auto& layout : CCaptionViewCore::Buttons()) {
        auto* button = new CFolderButton(layout.control, look, this);
        button->setText(CCaptionViewCore::FolderCaption(layout.folder, m_table));
        button->setGeometry(DluX(layout.x), DluY(51), DluX(78), DluY(14));
        // The click comes after the loop has ended, so the handler keeps the number by value.
        const int folder = layout.folder;
        connect(button, &QAbstractButton::clicked, this, [this, folder] { m_frame.SelectGroupFolder(folder); });
        m_buttons.push_back(button);
    }
}

void CCaptionView::LoadLogo()
{
    // From the current folder; without it there is no logo and nothing to tell.
    QFile file(QString::fromLatin1(CCaptionViewCore::kLogoFile));
    if (file.open(QIODevice::ReadOnly))
        m_logo.loadFromData(file.readAll());
}

void CCaptionView::Sync()
{
    const bool enabled = m_frame.Caption().AreFolderButtonsEnabled();
    for (CFolderButton* button : m_buttons) {
        button->setEnabled(enabled);
        // The translation may have come since the pane was made.
        button->setText(CCaptionViewCore::FolderCaption(CCaptionViewCore::FolderOfControl(button->Control()), m_table));
    }
    update();
}

void CCaptionView::DrawLogo(QPainter& painter)
{
    if (m_logo.isNull())
        return;
    // Done once, at the first paint, because it visits every pixel. In ARGB32 setPixel takes a
    // color; in an indexed image it would take a table index. The top-left pixel decides which
    // color counts as background.
    if (!m_logoPrepared) {
        // The logo's own background gives way to the pane's.
        m_logo = m_logo.convertToFormat(QImage::Format_ARGB32);
        const QRgb key = m_logo.pixel(0, 0);
        const QRgb background = palette().color(QPalette::Window).rgb();
        if (key != background) {
            for (int y = 0; y < m_logo.height(); ++y) {
                for (int x = 0; x < m_logo.width(); ++x) {
                    if (m_logo.pixel(x, y) == key)
                        m_logo.setPixel(x, y, background);
                }
            }
        }
        m_logoPrepared = true;
    }
    painter.drawImage(width() - m_logo.width(), 0, m_logo);
}

void CCaptionView::DrawHeader(platform::CCanvas& dc, bool printing)
{
    CDevice& device = m_frame.Document().Device();
    // In the record row the list's text replaces the device header, and `printing` plays no part.
    if (m_frame.ViewMode() == CMainFrame::kViewRecord) {
        DrawRecordList(dc, QString::fromStdU16String(device.GetRecordListText()).toStdString(),
                       QCoreApplication::applicationName().toStdString());
        return;
    }
    DrawDeviceHeader(dc, CCaptionViewCore::HeaderTexts(device), printing);
}

void CCaptionView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    DrawLogo(painter);
    platform::CPainterCanvas canvas(painter);
    DrawHeader(canvas, false);
}
