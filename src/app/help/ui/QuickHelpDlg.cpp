/*
 * Shows the help lines in a modal list that holds them only while the window is visible. showEvent
 * loads the file and hideEvent empties both the list and the stored lines, so every opening reads
 * the file again.
 */
#include "app/help/ui/QuickHelpDlg.h"

#include "common/Host.h"

#include <QCoreApplication>
#include <QListWidget>
#include <QVBoxLayout>

CQuickHelpDlg::CQuickHelpDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Quick Help"));
    setObjectName(QString::number(kTemplateId));
    m_list = new QListWidget(this);
    m_list->setObjectName(QString::number(kListId));
    m_list->setFrameShape(QFrame::Box);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_list->setUniformItemSizes(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    resize(520, 400);
}

CQuickHelpDlg::~CQuickHelpDlg() = default;

int CQuickHelpDlg::DoModal()
{
    return exec();
}

void CQuickHelpDlg::OnInitDialog()
{
    // Showing may happen more than once without a hide between; clearing first keeps the lines
    // from appearing twice.
    m_list->clear();
    if (!m_lines.Load()) {
        IHost::Current().ShowSystemMessage(CQuickHelpList::FileError().toStdString(),
                                 QCoreApplication::applicationName().toStdString(), SystemIcon::Warning);
        // After a failed load the window stays open with an empty list.
        return;
    }
    m_list->addItems(m_lines.Lines());
}

void CQuickHelpDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    OnInitDialog();
}

void CQuickHelpDlg::hideEvent(QHideEvent* event)
{
    m_list->clear();
    m_lines.Clear();
    QDialog::hideEvent(event);
}
