/*
 * Runs a device search from inside a modal dialog and lets the user pick one of the lines found. A
 * single-shot timer starts the search once the event loop runs; during it, the CDeviceSearch
 * object reports through view callbacks that update the port label, the progress bar and the list.
 * When the search has finished, the list and buttons become usable, and OK hands the chosen text
 * back to the search object. That object is shared by reference and must outlive the dialog.
 */
#include "comm/ui/SelectDeviceDlg.h"

#include <QFont>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace {

constexpr int kWidth = 420;
constexpr int kHeight = 260;
constexpr int kMargin = 12;
constexpr int kListTop = 92;
constexpr int kListTopAfterSearch = 13;
constexpr int kButtonWidth = 90;
constexpr int kButtonHeight = 26;
// 260 - 26 - 12 = 222, which puts the list's bottom edge at 212.
constexpr int kButtonTop = kHeight - kButtonHeight - kMargin;
constexpr int kListBottom = kButtonTop - 10;

} // namespace

CSelectDeviceDlg::CSelectDeviceDlg(CDeviceSearch& search, QWidget* parent) : QDialog(parent), m_search(search)
{
    setProperty("templateId", kTemplateId);
    setWindowTitle(QStringLiteral("Select Device"));
    setFont(QFont("MS Sans Serif"));
    setFixedSize(kWidth, kHeight);

    m_portLabel = new QLabel(m_search.PortLabel(), this);
    m_portLabel->setGeometry(kMargin, kMargin, kWidth - 2 * kMargin, 20);
    m_portLabel->setProperty("controlId", kPortLabelId);
    m_message = new QLabel(QStringLiteral("Searching devices. Please wait ..."), this);
    m_message->setGeometry(kMargin, kMargin + 24, kWidth - 2 * kMargin, 20);
    m_message->setProperty("controlId", kMessageId);
    m_progress = new QProgressBar(this);
    m_progress->setGeometry(kMargin, kMargin + 50, kWidth - 2 * kMargin, 18);
    m_progress->setTextVisible(false);
    m_progress->setProperty("controlId", kProgressId);
    m_list = new QListWidget(this);
    m_list->setGeometry(kMargin, kListTop, kWidth - 2 * kMargin, kListBottom - kListTop);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // The list and both buttons stay disabled until FinishSearch, so no choice can be made from a
    // half-filled list.
    m_list->setEnabled(false);
    m_list->setProperty("controlId", kListId);

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setGeometry(kWidth / 2 - kButtonWidth - 10, kButtonTop, kButtonWidth, kButtonHeight);
    m_ok->setProperty("controlId", 1);
    m_ok->setEnabled(false);
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setGeometry(kWidth / 2 + 10, kButtonTop, kButtonWidth, kButtonHeight);
    m_cancel->setProperty("controlId", 2);
    m_cancel->setEnabled(false);

    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &CSelectDeviceDlg::OnTimer);
    connect(m_ok, &QPushButton::clicked, this, &CSelectDeviceDlg::OnOK);
    connect(m_cancel, &QPushButton::clicked, this, &CSelectDeviceDlg::reject);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &CSelectDeviceDlg::OnDblClkList);

    // The callbacks capture this, so they must not outlast the dialog; the destructor takes them
    // back.
    CDeviceSearch::View view;
    view.portChanged = [this] { m_portLabel->setText(m_search.PortLabel()); };
    view.progressChanged = [this] { ShowProgress(); };
    view.lineAdded = [this](size_t index) { ShowLine(index); };
    m_search.SetView(std::move(view));
}

CSelectDeviceDlg::~CSelectDeviceDlg()
{
    // Runs before the child widgets are destroyed, so no later callback can reach them.
    m_search.SetView({});
}

int CSelectDeviceDlg::DoModal()
{
    OnInitDialog();
    return exec();
}

void CSelectDeviceDlg::OnInitDialog()
{
    // The window shows before the search takes the thread.
    m_timer->start(kStartDelayMs);
}

void CSelectDeviceDlg::OnTimer()
{
    // Cancels a pending shot when this is called directly, which would otherwise start a second
    // search.
    m_timer->stop();
    Search();
}

QWidget* CSelectDeviceDlg::Control(int id) const
{
    switch (id) {
    case 1: return m_ok;
    case 2: return m_cancel;
    case kListId: return m_list;
    case kProgressId: return m_progress;
    case kPortLabelId: return m_portLabel;
    case kMessageId: return m_message;
    default: return nullptr;
    }
}

// Cancel, Esc and the close box all arrive here. During a search the dialog stays open, and Search
// closes it later.
void CSelectDeviceDlg::reject()
{
    // The close box and Esc during the search stop it; the dialog ends once the port is free.
    if (m_search.IsSearching()) {
        m_search.Stop();
        return;
    }
    QDialog::reject();
}

void CSelectDeviceDlg::Search()
{
    if (!m_search.Search())
        return;
    FinishSearch();
    // Calls the base class directly, as the stop has already been carried out.
    if (m_search.StopRequested())
        QDialog::reject();
}

void CSelectDeviceDlg::ShowProgress()
{
    const CDeviceSearch::Progress& bar = m_search.Bar();
    // The range comes first because QProgressBar ignores a value outside it: 150 would be lost
    // while the maximum is still 100.
    m_progress->setRange(bar.minimum, bar.maximum);
    m_progress->setValue(bar.value);
}

// Relies on lines being reported one by one in order, so that the row just appended has the same
// number as the line's index.
void CSelectDeviceDlg::ShowLine(size_t index)
{
    m_list->addItem(m_search.Lines()[index]);
    if (m_search.Selected() == index)
        m_list->setCurrentRow(static_cast<int>(index));
}

void CSelectDeviceDlg::FinishSearch()
{
    m_portLabel->hide();
    m_progress->hide();
    m_message->hide();
    m_ok->setEnabled(true);
    m_cancel->setEnabled(true);
    const QRect place = m_list->geometry();
    // The list grows upward over the hidden labels while its lower edge stays. QRect::bottom() is
    // 211 for an edge at 212, hence the + 1, and the height becomes 212 - 13 = 199.
    m_list->setGeometry(place.x(), kListTopAfterSearch, place.width(), place.bottom() + 1 - kListTopAfterSearch);
    m_list->setEnabled(true);
}

void CSelectDeviceDlg::OnOK()
{
    const QListWidgetItem* item = m_list->currentItem();
    // A current item need not be selected, as Ctrl+click can deselect it. The dialog is then
    // accepted without passing on a choice.
    if (item != nullptr && item->isSelected())
        m_search.TakeChoice(item->text());
    accept();
}

void CSelectDeviceDlg::OnDblClkList()
{
    OnOK();
}
