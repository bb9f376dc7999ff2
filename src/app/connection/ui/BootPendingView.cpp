/*
 * Builds the boot question's window from the dialog's own message text and button ids and, just
 * before it opens, hands the dialog the main window's position.
 */
#include "app/connection/ui/BootPendingView.h"

#include "shell/BootPendingDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

CBootPendingView::CBootPendingView(CBootPendingDlg& dialog, QWidget* parent)
    : CDialogView(dialog, parent), m_dialog(dialog)
{
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    auto* message = new QHBoxLayout;
    message->addWidget(icon);
    message->addWidget(new QLabel(QString::fromStdU16String(std::u16string(CBootPendingDlg::kMessageText)), this), 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(message);
    layout->addLayout(AddButtonRow({{CBootPendingDlg::kIdBootNow, QStringLiteral("Boot now")},
                                    {CBootPendingDlg::kIdBootLater, QStringLiteral("Boot later")}},
                                   true));
}

void CBootPendingView::BeforeOpen()
{
    const QWidget* main = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
    // Only a visible main window in its normal state supplies an origin. With no parent, or a
    // window that is hidden, maximized, minimized or full screen, the dialog gets nullopt, so no
    // origin from an earlier opening stays behind.
    if (main != nullptr && main->isVisible() && !main->isMaximized() && !main->isMinimized() && !main->isFullScreen())
        m_dialog.SetOwnerOrigin(DialogPoint{main->normalGeometry().left(), main->normalGeometry().top()});
    else
        m_dialog.SetOwnerOrigin(std::nullopt);
}
