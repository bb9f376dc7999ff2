/*
 * Builds the language packet window entirely in its constructor and keeps no state of its own. The
 * edits and buttons are created under ids of the dialog class, which tie them to the dialog's
 * fields and commands.
 */
#include "loader/ui/LanguagePacketView.h"

#include "loader/LanguagePacketDlg.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using Dlg = CLanguagePacketDlg;

} // namespace

CLanguagePacketView::CLanguagePacketView(CLanguagePacketDlg& dialog, QWidget* parent) : CDialogView(dialog, parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    // Takes the ids of an edit and its Browse button together, so that the button stands beside
    // the field it belongs to.
    const auto fileRow = [&](const QString& label, int edit, int browse) {
        auto* row = new QHBoxLayout;
        QLineEdit* field = AddEdit(edit);
        // A minimum and not a fixed width, so the field can still grow with the window.
        field->setMinimumWidth(360);
        row->addWidget(field);
        row->addWidget(AddButton(browse, QStringLiteral("Browse")));
        form->addRow(label, row);
    };
    fileRow(QStringLiteral("Translation text file:"), Dlg::kIdTextFile, Dlg::kIdBrowseText);
    fileRow(QStringLiteral("Firmware file:"), Dlg::kIdFirmwareFile, Dlg::kIdBrowseFirmware);
    fileRow(QStringLiteral("Language packet file:"), Dlg::kIdLanguageFile, Dlg::kIdBrowseLanguage);
    form->addRow(QStringLiteral("Version:"), AddEdit(Dlg::kIdVersion));
    form->addRow(QStringLiteral("Language:"), AddEdit(Dlg::kIdLanguage));
    layout->addLayout(form);
    layout->addLayout(AddButtonRow({{Dlg::kIdOk, QStringLiteral("OK")}, {Dlg::kIdCancel, QStringLiteral("Cancel")}}));
}
