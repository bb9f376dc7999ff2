/*
 * Shows a set of option flags as check boxes and hands the changed set back only on OK. The table
 * kBoxes drives everything: the constructor builds one box per entry, and the transfers in both
 * directions pair entry and box by index. Choose copies the caller's flags in, DoModal fills the
 * boxes from them, and accept reads the boxes back before the dialog closes.
 */
#include "iec61850/ui/SclOptionsDlg.h"

#include "common/Host.h"
#include "common/ui/DialogUnits.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>

namespace {

constexpr auto Dx = DialogUnitsX;
constexpr auto Dy = DialogUnitsY;

// Ties a check box to its flag through a member pointer, so that loops can copy flags without
// naming them. subOption puts the box in the inner group and makes it depend on edition2.
struct BoxEntry {
    int id;
    const char* text;
    bool CSclOptionFlags::*flag;
    bool subOption;
};

// Top to bottom: the two boxes of the outer group, then the six of the Edition 2 group.
constexpr BoxEntry kBoxes[] = {
    {CSclOptionsDlg::kRcbIndexesId, "RCB names with indexes", &CSclOptionFlags::rcbIndexes, false},
    {CSclOptionsDlg::kEdition2Id, "Edition 2 extensions", &CSclOptionFlags::edition2, false},
    {CSclOptionsDlg::kClientServicesId, "Client services information", &CSclOptionFlags::clientServices, true},
    {CSclOptionsDlg::kDynAssociationsId, "Number of dynamic associations", &CSclOptionFlags::dynAssociations, true},
    {CSclOptionsDlg::kRcbNamingInfoId, "Information about RCB naming convention", &CSclOptionFlags::rcbNamingInfo, true},
    {CSclOptionsDlg::kAllGooseInputsId, "Not configured GOOSE network inputs", &CSclOptionFlags::allGooseInputs, true},
    {CSclOptionsDlg::kResvTmsInfoId, "ResvTms presence information", &CSclOptionFlags::resvTmsInfo, true},
    {CSclOptionsDlg::kOwnerInfoId, "Owner presence information", &CSclOptionFlags::ownerInfo, true},
};

} // namespace

CSclOptionsDlg::CSclOptionsDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint)
{
    setProperty("templateId", kTemplateId);
    setWindowTitle("SCL Generation Options");
    setModal(true);
    setFixedSize(Dx(185), Dy(168));

    m_outerGroup = new QGroupBox("SCL generation options", this);
    m_outerGroup->setGeometry(Dx(7), Dy(7), Dx(171), Dy(132));
    m_edition2Group = new QGroupBox("Edtion 2 extensions", m_outerGroup);
    m_edition2Group->setProperty("controlId", kEdition2GroupId);
    m_edition2Group->setGeometry(Dx(7), Dy(42), Dx(157), Dy(84));

    // Each group counts its own rows, because positions are relative to the owning group. The
    // third inner box has row 2 and so stands at 12 + 2 * 12 = 36 units.
    int outerRow = 0;
    int innerRow = 0;
    for (size_t i = 0; i < std::size(kBoxes); ++i) {
        const BoxEntry& entry = kBoxes[i];
        QWidget* owner = entry.subOption ? static_cast<QWidget*>(m_edition2Group) : m_outerGroup;
        auto* box = new QCheckBox(entry.text, owner);
        box->setProperty("controlId", entry.id);
        const int row = entry.subOption ? innerRow++ : outerRow++;
        box->setGeometry(Dx(7), Dy(12 + row * 12), Dx(entry.subOption ? 143 : 157), Dy(10));
        // The index must match kBoxes, and m_boxes has a fixed size of 8, so a new table entry
        // needs a larger array too.
        m_boxes[i] = box;
    }
    // The clicked signal comes from the user and not from setChecked, so filling the boxes in
    // OnInitDialog does not call the handler.
    connect(Box(kEdition2Id), &QCheckBox::clicked, this, &CSclOptionsDlg::OnEdition2Clicked);

    m_ok = new QPushButton("OK", this);
    m_ok->setProperty("controlId", kOkId);
    m_ok->setGeometry(Dx(74), Dy(147), Dx(50), Dy(14));
    m_ok->setDefault(true);
    m_cancel = new QPushButton("Cancel", this);
    m_cancel->setProperty("controlId", kCancelId);
    m_cancel->setGeometry(Dx(128), Dy(147), Dx(50), Dy(14));
    connect(m_ok, &QPushButton::clicked, this, &CSclOptionsDlg::accept);
    connect(m_cancel, &QPushButton::clicked, this, &CSclOptionsDlg::reject);
}

QCheckBox* CSclOptionsDlg::Box(int id) const
{
    for (size_t i = 0; i < std::size(kBoxes); ++i) {
        if (kBoxes[i].id == id)
            return m_boxes[i];
    }
    // An id outside the table gives null, so callers with other ids must check the result.
    return nullptr;
}

QPushButton* CSclOptionsDlg::Button(int id) const
{
    return id == kOkId ? m_ok : id == kCancelId ? m_cancel : nullptr;
}

int CSclOptionsDlg::DoModal()
{
    // The boxes are filled here and not in the constructor, since SetFlags or SetOptions is called
    // between the two.
    OnInitDialog();
    return exec() == QDialog::Accepted ? kResultOk : kResultCancel;
}

void CSclOptionsDlg::OnInitDialog()
{
    for (size_t i = 0; i < std::size(kBoxes); ++i)
        m_boxes[i]->setChecked(m_flags.*kBoxes[i].flag);
    EnableSubOptions();
}

void CSclOptionsDlg::OnEdition2Clicked()
{
    // The boxes are read first because EnableSubOptions goes by m_flags, not by the box just
    // clicked.
    BoxesToFlags();
    EnableSubOptions();
}

void CSclOptionsDlg::accept()
{
    BoxesToFlags();
    QDialog::accept();
}

void CSclOptionsDlg::BoxesToFlags()
{
    for (size_t i = 0; i < std::size(kBoxes); ++i)
        m_flags.*kBoxes[i].flag = m_boxes[i]->isChecked();
}

void CSclOptionsDlg::EnableSubOptions()
{
    // Disabling leaves the check marks alone, so sub-options keep their values while edition2 is
    // off and BoxesToFlags still reads them.
    m_edition2Group->setEnabled(m_flags.edition2);
    for (size_t i = 0; i < std::size(kBoxes); ++i) {
        if (kBoxes[i].subOption)
            m_boxes[i]->setEnabled(m_flags.edition2);
    }
}

bool CSclOptionsDlg::Choose(CSclOptionFlags& flags)
{
    CSclOptionsDlg dialog(QApplication::activeWindow());
    dialog.SetFlags(flags);
    if (dialog.DoModal() != kResultOk)
        return false;
    // A click on the Edition 2 box changes the dialog's own flags even if Cancel follows, so the
    // caller's are overwritten only after OK.
    flags = dialog.Flags();
    return true;
}
