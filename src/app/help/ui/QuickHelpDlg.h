#pragma once
// The Quick Help window: the help lines of "REzeda.riz" in a list, shown modally. The list is
// filled each time the window opens and emptied when it closes.

#include "app/help/QuickHelpList.h"

#include <QDialog>

class QListWidget;

class CQuickHelpDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 208;
    static constexpr int kListId = 1047;
    static constexpr int kCommandId = 57666;

    explicit CQuickHelpDlg(QWidget* parent = nullptr);
    ~CQuickHelpDlg() override;

    int DoModal();
    // The window's steps, reachable for the program's tests.
    void OnInitDialog();
    QListWidget* List() const { return m_list; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    CQuickHelpList m_lines;
    QListWidget* m_list = nullptr;
};
