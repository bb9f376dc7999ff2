#pragma once
// Registers the view of a dialog class with the program's dialog host under the dialog's template
// id; a dialog object of another class under that id gets none.

#include "common/ui/UiDialogHost.h"

#include <memory>

template <class Dialog, class View>
void RegisterDialogView(CUiDialogHost& host)
{
    host.Register(Dialog::kTemplateId, [](CDialogModel& model, QWidget* parent) -> std::unique_ptr<CDialogView> {
        auto* dialog = dynamic_cast<Dialog*>(&model);
        if (dialog == nullptr)
            return nullptr;
        return std::make_unique<View>(*dialog, parent);
    });
}
