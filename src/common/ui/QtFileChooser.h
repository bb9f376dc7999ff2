#pragma once
// The platform's file dialogs for the headless commands' requests.

#include "common/FileChooser.h"

#include <QStringList>

class QWidget;

class CQtFileChooser : public IFileChooser {
public:
    explicit CQtFileChooser(QWidget* parent) : m_parent(parent) {}
    std::optional<QString> ChooseFile(const FileDialogRequest& request) override;

    // The request's filter pairs as the dialog reads them: a text without its patterns in
    // parentheses gets them added ("All Relay Files (*.zf2 *.mxs)").
    static QStringList NameFilters(const FileDialogRequest& request);

private:
    QWidget* m_parent;
};
