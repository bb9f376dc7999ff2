#pragma once
// The terminal window: shows a terminal session's text, title and history, and hands the user's
// typing, history choices and Ctrl+R to it. The edit shows the text with plain line feeds; the
// session keeps it with CR LF, and positions are converted between the two here.

#include "comm/TerminalSession.h"

#include <QDialog>
#include <QString>

class QListWidget;
class QPlainTextEdit;
class QPushButton;

class CTerminalDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 247;
    static constexpr int kEditId = 1000;
    static constexpr int kHistoryId = 1105;
    static constexpr int kCloseId = 1;

    explicit CTerminalDlg(CTerminalSession& session, QWidget* parent = nullptr);
    ~CTerminalDlg() override;

    // Runs the terminal modally, placed over the parent window.
    int DoModal();

    // The dialog's steps, reachable for the program's tests.
    void OnInitDialog();
    QWidget* Control(int id) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void PlaceOverParent();
    void Layout();
    void ShowText();
    void ShowHistory();
    void MoveCaretToEnd();
    void OnEditChange();
    void OnSelectHistory();

    CTerminalSession& m_session;
    bool m_settingText = false;

    QPlainTextEdit* m_edit = nullptr;
    QListWidget* m_history = nullptr;
    QPushButton* m_close = nullptr;
};
