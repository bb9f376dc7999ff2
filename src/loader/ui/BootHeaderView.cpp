/*
 * Builds the boot header window from the dialog's own field table and registers the factories that
 * make the loader's windows. A factory is stored under a template id, receives a general dialog
 * model, checks its real class and returns a view bound to it, or null when the class is another.
 * The controls are created under the dialog's ids.
 */
#include "loader/ui/BootHeaderView.h"

#include "common/ui/UiDialogHost.h"
#include "loader/BootHeaderDlg.h"
#include "loader/LanguagePacketDlg.h"
#include "loader/ui/LanguagePacketView.h"

#include "loader/FontConverterDlg.h"
#include "loader/ui/FontConverterView.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

CBootHeaderView::CBootHeaderView(CBootHeaderDlg& dialog, QWidget* parent) : CDialogView(dialog, parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    // The table decides the order and the kind of the rows, so a new field needs no change here.
    for (const CBootHeaderDlg::Field& field : CBootHeaderDlg::Fields()) {
        const QString label = QString::fromUtf16(field.label);
        // The casts give both arms of the conditional one common type, which it needs for an edit
        // and a label.
        QWidget* widget = field.editable ? static_cast<QWidget*>(AddEdit(field.id))
                                         : static_cast<QWidget*>(AddLabel(field.id, QString()));
        // A row without label text spans both columns of the form.
        if (label.isEmpty())
            form->addRow(widget);
        else
            form->addRow(label, widget);
    }
    layout->addLayout(form);
    layout->addWidget(AddCheckBox(CBootHeaderDlg::kIdClearHwVersion, QStringLiteral("Clear HW version")));
    layout->addLayout(AddButtonRow({{CBootHeaderDlg::kIdOk, QStringLiteral("OK")},
                                    {CBootHeaderDlg::kIdCancel, QStringLiteral("Cancel")}}));
}

void RegisterLoaderDialogViews(CUiDialogHost& host)
{
    // The return type is spelled out because nullptr and a unique_ptr to a derived view cannot be
    // deduced to one type. The pointer form of dynamic_cast yields null on a mismatch, where the
    // reference form would throw.
    host.Register(CBootHeaderDlg::kTemplateId, [](CDialogModel& model, QWidget* parent) -> std::unique_ptr<CDialogView> {
        auto* dialog = dynamic_cast<CBootHeaderDlg*>(&model);
        if (dialog == nullptr)
            return nullptr;
        return std::make_unique<CBootHeaderView>(*dialog, parent);
    });
    host.Register(CLanguagePacketDlg::kTemplateId,
                  [](CDialogModel& model, QWidget* parent) -> std::unique_ptr<CDialogView> {
                      auto* dialog = dynamic_cast<CLanguagePacketDlg*>(&model);
                      if (dialog == nullptr)
                          return nullptr;
                      return std::make_unique<CLanguagePacketView>(*dialog, parent);
                  });

    host.Register(CFontConverterDlg::kTemplateId,
                  [](CDialogModel& model, QWidget* parent) -> std::unique_ptr<CDialogView> {
                      auto* dialog = dynamic_cast<CFontConverterDlg*>(&model);
                      if (dialog == nullptr)
                          return nullptr;
                      return std::make_unique<CFontConverterView>(*dialog, parent);
                  });
}
