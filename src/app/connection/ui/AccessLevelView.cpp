/*
 * Builds the access level dialog's view: a column of three level buttons, a password row below it,
 * and Apply and Cancel at the bottom. The widgets are made by CDialogView's helpers under the
 * dialog's own ids.
 */
#include "app/connection/ui/AccessLevelView.h"

#include "shell/AccessLevelDlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CAccessLevelView::CAccessLevelView(CAccessLevelDlg& dialog, QWidget* parent) : CDialogView(dialog, parent)
{
    auto* levels = new QVBoxLayout;
    for (const auto& [id, text] : {std::pair{CAccessLevelDlg::kIdConfigurator, "CONFIGURATOR"},
                                   std::pair{CAccessLevelDlg::kIdOperator, "OPERATOR"},
                                   std::pair{CAccessLevelDlg::kIdUser, "USER"}}) {
        QPushButton* button = AddButton(id, QString::fromLatin1(text));
        // Checkable, so that a button can stay down to mark a level.
        button->setCheckable(true);
        levels->addWidget(button);
    }
    auto* password = new QHBoxLayout;
    password->addWidget(AddLabel(CAccessLevelDlg::kIdPasswordLabel, QStringLiteral("Password:")));
    password->addWidget(AddEdit(CAccessLevelDlg::kIdPassword));


    // Created with this as parent, it becomes the view's layout and takes ownership of the layouts
    // added to it.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(levels);
    layout->addLayout(password);
    layout->addLayout(AddButtonRow({{CAccessLevelDlg::kIdApply, QStringLiteral("Apply")},
                                    {CAccessLevelDlg::kIdCancel, QStringLiteral("Cancel")}}));
}
