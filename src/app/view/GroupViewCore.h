#pragma once
// The group list of the parameter row, apart from being a widget: the rows it lists for the
// document's device (runs of neighbouring groups whose titles share a beginning or an ending
// folded into one row, unless the current group is among them), the selection marks, the folder
// lists of the folder view, and what a selection in the list does to the document, the caption
// pane and the parameter pane. It holds the list box as the widget (ui/GroupView) shows it: the
// rows, their selection, the caret and the scroll position; the widget mirrors that state and
// hands the user's selection back.

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class CDevice;
class CMainFrame;
class CMorvex3Doc;

class CGroupViewCore {
public:
    // The row table's room, and the rows used of it: groups 1 to 200.
    static constexpr int kRowRoom = 204;
    static constexpr int kMaxGroups = 201;
    static constexpr int kCharWidth = 8;     // scroll width per byte of the longest title
    static constexpr int kLineStepX = 8;     // the arrow keys' horizontal step
    static constexpr int kVisibleMargin = 32;
    static constexpr int kShortestLongest = 5;
    static constexpr uint32_t kRefreshDelayMs = 1500;
    static constexpr int kFolders = 9;
    static constexpr char16_t kBullet = u'\u2022';

    struct Row {
        QString text;
        int group = 0;        // the group it stands for (a folded run: the first of the run)
        bool folded = false;  // it stands for a folded run
        bool selected = false;
    };

    explicit CGroupViewCore(CMainFrame& frame);
    CGroupViewCore(const CGroupViewCore&) = delete;
    CGroupViewCore& operator=(const CGroupViewCore&) = delete;

    // The common beginning or ending of two titles (UTF-8) by which neighbouring groups fold;
    // its length, 0 for none.
    static int CommonStem(const std::string& a, const std::string& b, QString& out);

    // The list of the device's groups; in the folder view the list of folder 1 instead.
    void FillGroupList(bool showOnlySelected);
    // The groups of one menu folder.
    void FillFolderList(int folder);
    // Makes the group current and selects its row; with `notify` the selection change runs first.
    void SelectGroup(int index, bool notify);
    void ClearList();
    // The folder buttons' action: the groups of that folder, when there are any.
    void ShowFolder(int folder);
    // Select Group(s) (true) and Unselect Group(s) (false) on the selected rows.
    void MarkSelected(bool flag);
    // The user changed the selection (after SetUserSelection).
    void OnSelChange();
    // The view is shown for a document: the list is filled once.
    void OnInitialUpdate();

    // --- The list box -------------------------------------------------------------------------
    const std::vector<Row>& Rows() const { return m_rows; }
    int RowCount() const { return static_cast<int>(m_rows.size()); }
    // The group of a row; 0 for a row the list does not have.
    int GroupOfRow(int row) const;
    // The row that stands for that group alone (not a folded run it starts); -1 for none.
    int RowOfGroup(int group) const;
    // The rows the user has selected now.
    void SetUserSelection(const std::vector<int>& rows);
    int CaretRow() const { return m_caret; }
    int CurrentRow() const { return m_currentRow; }
    int CurrentFolder() const { return m_currentFolder; }
    // A file was closed: back to folder 1.
    void ResetCurrentFolder() { m_currentFolder = 1; }
    // 32876 "Show only selected groups" is checked.
    bool IsShowSelectedChecked() const { return m_showSelectedChecked; }
    void SetShowSelectedChecked(bool checked) { m_showSelectedChecked = checked; }

    // The view's scrolling in pixels; the widget reports its row height and window height.
    void SetMetrics(int itemHeight, int windowHeight);
    int ItemHeight() const { return m_itemHeight; }
    int ScrollX() const { return m_scrollX; }
    int ScrollY() const { return m_scrollY; }
    int ScrollWidth() const { return m_scrollWidth; }
    int ScrollHeight() const { return m_scrollHeight; }
    void ScrollTo(int x, int y);
    // Left and right arrow keys: one line step.
    void ScrollLine(int direction) { ScrollTo(m_scrollX + direction * kLineStepX, m_scrollY); }

private:
    CMorvex3Doc& Document() const;
    CDevice& Device() const;
    bool FolderViewApplies() const;
    // The last group of the run that starts at `b`, with its common part; `b` when none starts there.
    int RunEnd(int b, int n, QString& stem) const;
    void ClearRows();
    void SetScrollSizes(std::size_t longest);
    // Step 7 of the filling: the first row's group when the current row no longer fits.
    void SelectFirstRowIfLost(int n);
    void MakeRowsVisible(int a, int b);
    // The group list's two flags of the frame.
    void SetListFlags(bool filled);
    void Changed();

    CMainFrame& m_frame;
    int m_currentFolder = 1;
    std::vector<Row> m_rows;
    int m_lastSelFolder = 0;
    int m_currentRow = -1;
    int m_caret = -1;
    bool m_showSelectedChecked = false;
    int m_itemHeight = 13;
    int m_windowHeight = 0;
    int m_scrollX = 0;
    int m_scrollY = 0;
    int m_scrollWidth = 0;
    int m_scrollHeight = 0;
};
