#pragma once
// The caption pane above the parameter and record rows: the device header (or, in the record
// row, the record list), the logo in the top-right corner and the nine folder buttons.

#include <QImage>
#include <QWidget>

#include <vector>

class CFolderButton;
class CLanguageTable;
class CMainFrame;

namespace platform {
class CCanvas;
}

class CCaptionView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 164;
    static constexpr int kHeight = 110;

    CCaptionView(CMainFrame& frame, const CLanguageTable* table, QWidget* parent = nullptr);

    // The buttons' enabling and texts from the frame's logic.
    void Sync();
    // The header as it is printed above a page: no logo.
    void DrawHeader(platform::CCanvas& dc, bool printing);

    const std::vector<CFolderButton*>& FolderButtons() const { return m_buttons; }
    bool HasLogo() const { return !m_logo.isNull(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void LoadLogo();
    void DrawLogo(QPainter& painter);

    CMainFrame& m_frame;
    const CLanguageTable* m_table;
    std::vector<CFolderButton*> m_buttons;
    QImage m_logo;
    bool m_logoPrepared = false;
};
