/*
 * Shows the records as a list and turns the user's choice into a position number, or -1 when there
 * is none. SelectRecord drives a run: TakeLines cuts the text into lines, OnInitDialog writes them
 * into the list, and exec waits for accept or reject. The row number is itself the result, so the
 * insertion order and the disabled sorting must stay as they are.
 */
#include "records/ui/SelectRecordDlg.h"

#include "common/LanguageTable.h"
#include "common/QtText.h"
#include "common/ui/WindowTranslation.h"
#include "common/ui/DialogUnits.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>

#include <cstdio>

namespace {

constexpr auto Dx = DialogUnitsX;
constexpr auto Dy = DialogUnitsY;

} // namespace

CSelectRecordDlg::CSelectRecordDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint)
{
    setProperty("templateId", kTemplateId);
    setWindowTitle("Select Disturbance Record");
    setModal(true);
    setFixedSize(Dx(260), Dy(150));

    m_list = new QListWidget(this);
    m_list->setProperty("controlId", kListId);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSortingEnabled(false);
    m_list->setGeometry(Dx(7), Dy(7), Dx(246), Dy(115));

    m_ok = new QPushButton("OK", this);
    m_ok->setProperty("controlId", kOkId);
    m_ok->setGeometry(Dx(149), Dy(129), Dx(50), Dy(14));
    m_ok->setDefault(true);
    m_cancel = new QPushButton("Cancel", this);
    m_cancel->setProperty("controlId", kCancelId);
    m_cancel->setGeometry(Dx(203), Dy(129), Dx(50), Dy(14));
    connect(m_ok, &QPushButton::clicked, this, &CSelectRecordDlg::accept);
    connect(m_cancel, &QPushButton::clicked, this, &CSelectRecordDlg::reject);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &CSelectRecordDlg::accept);
}

std::vector<std::u16string> CSelectRecordDlg::TakeLines(std::u16string_view recordList)
{
    std::vector<std::u16string> lines;
    std::size_t pos = 0;
    while (lines.size() < kMaxLines && pos < recordList.size()) {
        // A last line without a line break gets npos from find, and the minimum turns that into
        // the end of the text. pos then passes the size by one, which ends the loop.
        const std::size_t end = std::min(recordList.find(u'\n', pos), recordList.size());
        std::u16string_view line = recordList.substr(pos, end - pos);
        if (!line.empty() && line.back() == u'\r')
            line.remove_suffix(1);
        // A blank line counts as too short, so it ends the list rather than being skipped.
        if (line.size() < kShortestLine || line.size() > kLongestLine)
            break;
        lines.emplace_back(line);
        pos = end + 1;
    }
    return lines;
}

int CSelectRecordDlg::SelectRecord(std::u16string_view recordList)
{
    m_selection = -1;
    m_lines = TakeLines(recordList);
    if (m_lines.empty())
        return -1;
    OnInitDialog();
    return exec() == QDialog::Accepted ? m_selection : -1;
}

void CSelectRecordDlg::OnInitDialog()
{
    if (const CLanguageTable* table = CLanguageTable::Current())
        TranslateWindow(*table, this);
    m_list->clear();
    const int taken = static_cast<int>(m_lines.size());
    // Inserting at row 0 reverses the lines: with three taken, index 0 gets 03 and sinks to row 2,
    // while index 2 gets 01 and stays at row 0.
    for (int i = 0; i < taken; ++i) {
        char number[16];
        std::snprintf(number, sizeof number, "%02d: ", taken - i);
        m_list->insertItem(0, QString::fromLatin1(number) + Utf16ToQString(m_lines[static_cast<std::size_t>(i)]));
    }
    m_list->setFocus();
}

void CSelectRecordDlg::accept()
{
    m_selection = m_list->currentRow();
    // The list can have a current row that is not selected, for example after it takes the focus,
    // and such a row is no choice.
    if (m_list->currentItem() == nullptr || !m_list->currentItem()->isSelected())
        m_selection = -1;
    QDialog::accept();
}

QPushButton* CSelectRecordDlg::Button(int id) const
{
    switch (id) {
    case kOkId: return m_ok;
    case kCancelId: return m_cancel;
    default: return nullptr;
    }
}

int CSelectRecordDlg::Choose(std::u16string_view recordList)
{
    CSelectRecordDlg dialog(QApplication::activeWindow());
    return dialog.SelectRecord(recordList);
}
