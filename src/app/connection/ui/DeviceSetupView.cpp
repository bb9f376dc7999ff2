/*
 * Builds the set-up window in one constructor: the rows for the password, the options and the
 * progress are filled first, then stacked in a single column. Controls that have an id come from
 * the base-class helpers, while fixed captions are plain labels.
 */
#include "app/connection/ui/DeviceSetupView.h"

#include "shell/DeviceSetupDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QString Text(std::u16string_view text)
{
    // fromStdU16String takes a std::u16string, so the view is copied into one first.
    return QString::fromStdU16String(std::u16string(text));
}
} // namespace

CDeviceSetupView::CDeviceSetupView(CDeviceSetupDlg& dialog, QWidget* parent) : CDialogView(dialog, parent)
{
    using Dlg = CDeviceSetupDlg;
    auto* password = new QHBoxLayout;
    password->addWidget(new QLabel(QStringLiteral("Password:"), this));
    password->addWidget(AddEdit(Dlg::kIdPassword), 1);
    password->addWidget(AddButton(Dlg::kIdOpenPassword, QStringLiteral("Open password")));

    auto* options = new QGridLayout;
    // Grid row i holds option i, so the order of kOptions is the order on screen: option 3 has its
    // label in column 0 and its list in column 1 of row 3.
    for (size_t i = 0; i < Dlg::kOptionCount; ++i) {
        const Dlg::OptionInfo& option = Dlg::kOptions[i];
        const int row = static_cast<int>(i);
        // Only the language packet's label has an id: it is disabled with its list.
        options->addWidget(i == Dlg::kExtLan ? AddLabel(Dlg::kIdPacketLabel, Text(option.label))
                                             : new QLabel(Text(option.label), this),
                           row, 0);
        options->addWidget(AddList(option.listId), row, 1);
    }

    auto* progress = new QHBoxLayout;
    // The stretch of 1 gives the bar the width that the step text, empty at first, does not need.
    progress->addWidget(AddProgressBar(Dlg::kIdProgress), 1);
    progress->addWidget(AddLabel(Dlg::kIdStep, QString()));


    auto* layout = new QVBoxLayout(this);
    layout->addLayout(password);
    layout->addWidget(AddCheckBox(Dlg::kIdAllowReboot, QStringLiteral("Allow reboot")));
    layout->addLayout(options);
    layout->addLayout(progress);
    layout->addLayout(AddButtonRow({{Dlg::kIdOk, QStringLiteral("OK")}, {Dlg::kIdCancel, QStringLiteral("Cancel")}}));
    setMinimumWidth(420);
}
