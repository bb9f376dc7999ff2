/*
 * Shows a log file's lines in a list widget. LoadFile has to come before DoModal, because showing
 * the window runs OnInitDialog, which builds the lines from the loaded text, sizes them for the
 * longest one and sets the caption.
 */
#include "app/view/ui/LogViewDlg.h"

#include "common/ProgressLogDlg.h"

#include <QFontMetrics>
#include <QListWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// The operation number handed to the progress window.
constexpr int kPleaseWait = 15;
}

CLogViewDlg::CLogViewDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Log View"));
    setObjectName(QString::number(kTemplateId));
    m_list = new QListWidget(this);
    m_list->setObjectName(QString::number(kListId));
    m_list->setFrameShape(QFrame::Box);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Lets Qt measure one item for all of them, which holds because every item gets the same size
    // hint.
    m_list->setUniformItemSizes(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    resize(700, 500);

    m_font = QFont(QStringLiteral("ANSI Fixed"));
    m_font.setStyleHint(QFont::TypeWriter);
    m_font.setFixedPitch(true);
    m_font.setPixelSize(14);
    m_font.setWeight(QFont::Bold);
}

CLogViewDlg::~CLogViewDlg() = default;

bool CLogViewDlg::LoadFile(const QString& path)
{
    return m_text.LoadFile(path);
}

int CLogViewDlg::DoModal()
{
    return exec();
}

void CLogViewDlg::OnInitDialog()
{
    // The window may be shown more than once; without this the lines would be added again.
    m_list->clear();
    CProgressLogDlg progress;
    progress.Create();
    progress.SetOperation(kPleaseWait);
    // One step per line, matching the callback given to BuildList.
    progress.SetRange(0, m_text.CountLines());
    progress.SetStep(1);
    const QStringList lines = m_text.BuildList([&progress] { progress.StepIt(); });
    progress.DestroyWindow();

    m_list->setFont(m_font);
    qsizetype longest = 0;
    for (const QString& line : lines)
        longest = std::max(longest, line.size());
    // A longest line of 80 characters gives 720 pixels, and shorter lines get the same width.
    m_extent = kPixelsPerCharacter * static_cast<int>(longest);
    for (const QString& line : lines) {
        auto* item = new QListWidgetItem(line, m_list);
        item->setSizeHint(QSize(m_extent, QFontMetrics(m_font).height() + 2));
    }
    setWindowTitle(m_text.GetTitle());
}

QString CLogViewDlg::SelectedText() const
{
    const QListWidgetItem* item = m_list->currentItem();
    return item != nullptr ? item->text() : QString();
}

void CLogViewDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    OnInitDialog();
}
