#pragma once
// The Log View window: a log file's lines numbered in a read-only list with a fixed-pitch bold
// font, captioned with the file's path. Filling a long log shows a progress window.

#include "app/view/LogViewText.h"

#include <QDialog>
#include <QFont>

class QListWidget;

class CLogViewDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 209;
    static constexpr int kListId = 1058;
    static constexpr int kPixelsPerCharacter = 9;

    explicit CLogViewDlg(QWidget* parent = nullptr);
    ~CLogViewDlg() override;

    // Reads the file to show; false when it cannot be read.
    bool LoadFile(const QString& path);
    int DoModal();

    void OnInitDialog();
    QListWidget* List() const { return m_list; }
    // The list's width in pixels: 9 per character of the longest line.
    int HorizontalExtent() const { return m_extent; }
    // The selected line's text.
    QString SelectedText() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QFont m_font;
    CLogViewText m_text;
    QListWidget* m_list = nullptr;
    int m_extent = 0;
};
