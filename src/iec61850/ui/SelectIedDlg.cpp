/*
 * Offers a list of names and returns the one chosen. Names are collected in m_names first and
 * copied to the list widget when DoModal starts; accept then turns the selected row into an index,
 * from which GetSelectedIed reads the name. This works only while rows and m_names have the same
 * order.
 */
#include "iec61850/ui/SelectIedDlg.h"

#include "common/Host.h"
#include "common/QtText.h"
#include "common/ui/DialogUnits.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>

namespace {

constexpr auto Dx = DialogUnitsX;
constexpr auto Dy = DialogUnitsY;

} // namespace

CSelectIedDlg::CSelectIedDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint)
{
    setProperty("templateId", kTemplateId);
    setWindowTitle("Select IED");
    setModal(true);
    setFixedSize(Dx(186), Dy(95));

    m_list = new QListWidget(this);
    m_list->setProperty("controlId", kListId);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Sorting would break the match between a row number and its index in m_names.
    m_list->setSortingEnabled(false);
    m_list->setGeometry(Dx(7), Dy(7), Dx(172), Dy(60));

    m_ok = new QPushButton("OK", this);
    m_ok->setProperty("controlId", kOkId);
    m_ok->setGeometry(Dx(75), Dy(74), Dx(50), Dy(14));
    m_ok->setDefault(true);
    m_cancel = new QPushButton("Cancel", this);
    m_cancel->setProperty("controlId", kCancelId);
    m_cancel->setGeometry(Dx(129), Dy(74), Dx(50), Dy(14));
    connect(m_ok, &QPushButton::clicked, this, &CSelectIedDlg::accept);
    connect(m_cancel, &QPushButton::clicked, this, &CSelectIedDlg::reject);
}

int CSelectIedDlg::AddIed(const std::u16string& name)
{
    m_names.push_back(name);
    return static_cast<int>(m_names.size());
}

std::u16string CSelectIedDlg::GetSelectedIed() const
{
    // Covers both the initial -1, which stays after Cancel, and an index beyond the names.
    if (m_selected < 0 || static_cast<size_t>(m_selected) >= m_names.size())
        return {};
    return m_names[static_cast<size_t>(m_selected)];
}

int CSelectIedDlg::DoModal()
{
    OnInitDialog();
    return exec() == QDialog::Accepted ? kResultOk : kResultCancel;
}

void CSelectIedDlg::OnInitDialog()
{
    // Clearing first keeps a second run from listing the names twice.
    m_list->clear();
    for (const std::u16string& name : m_names)
        m_list->addItem(Utf16ToQString(name));
    if (!m_names.empty())
        m_list->setCurrentRow(0);
    m_list->setFocus();
}

void CSelectIedDlg::accept()
{
    // The list's selection goes into the selected index.
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    // The index is taken before the base class closes the dialog, and OK with nothing selected
    // stores -1.
    m_selected = selected.isEmpty() ? -1 : m_list->row(selected.front());
    QDialog::accept();
}

QPushButton* CSelectIedDlg::Button(int id) const
{
    switch (id) {
    case kOkId: return m_ok;
    case kCancelId: return m_cancel;
    default: return nullptr;
    }
}

std::optional<std::u16string> CSelectIedDlg::Choose(const std::vector<std::u16string>& names)
{
    CSelectIedDlg dialog(QApplication::activeWindow());
    for (const std::u16string& name : names)
        dialog.AddIed(name);
    if (dialog.DoModal() != kResultOk)
        return std::nullopt;
    // OK without a selection gives an empty string, which callers can tell from the nullopt of
    // Cancel.
    return dialog.GetSelectedIed();
}
