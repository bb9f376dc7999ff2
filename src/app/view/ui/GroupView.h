#pragma once
// The group list pane: a list box in Courier New 8 with extended selection, showing the rows of
// the frame's group list logic (app/view/GroupViewCore) and handing the user's selection back to it.

#include <QListWidget>

class CMainFrame;

class CGroupView : public QListWidget {
    Q_OBJECT
public:
    static constexpr int kListId = 1013;

    explicit CGroupView(CMainFrame& frame, QWidget* parent = nullptr);

    // Shows the logic's rows, their selection and the caret again.
    void Sync();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnSelectionChanged();
    void ReportMetrics();

    CMainFrame& m_frame;
    bool m_syncing = false;
};
