/*
 * Keeps the row table of the group list with its selection, current row and scroll position, and
 * passes the user's choice on to the document and the frame. FillGroupList folds runs of similar
 * titles into one row, or hands over to FillFolderList when the folder view applies. A click first
 * sets row flags; OnSelChange then turns them into the document's current group, remembers the row
 * for the folder and may refill the list to unfold a run. Row indexes therefore hold only until
 * the next fill, while group numbers outlast it.
 */
#include "app/view/GroupViewCore.h"

#include "app/frame/MainFrame.h"
#include "app/document/Morvex3Doc.h"
#include "model/Device.h"
#include "model/GroupType.h"
#include "model/ParamGroup.h"

#include <algorithm>

namespace {

bool IsSeparator(QChar c)
{
    return c == u' ' || c == u':';
}

// The word "Bus" or "BUS" standing alone in a title: such titles fold by their beginning only,
// so that "Bus 1 ..." and "Bus 2 ..." are not joined by a shared ending.
bool HasBusWord(const QString& text)
{
    for (const QString& word : text.split(u' ', Qt::SkipEmptyParts)) {
        if (word == u"Bus" || word == u"BUS")
            return true;
    }
    return false;
}

// Length of the shared beginning, cut back to the last separator where the titles part inside a
// word. "Bus 1 Trip" and "Bus 2 Trip" agree on 4 characters; the space at index 3 ends the part,
// so the result is 3 for "Bus". Without a separator the uncut length is returned.
int LeadingPart(const QString& a, const QString& b)
{
    const int shorter = static_cast<int>(std::min(a.size(), b.size()));
    int equal = 0;
    while (equal < shorter && a[equal] == b[equal])
        ++equal;
    if (equal >= shorter)
        return equal;
    // They differ inside both: a word cut in two is no common part.
    if (a[equal] == u' ' && b[equal] == u':')
        return equal;
    for (int i = equal - 1; i >= 0; --i) {
        if (IsSeparator(a[i]))
            return i;
    }
    return equal;
}

// Length of the shared ending, shortened to begin after a separator. "Phase L1 current" and "Phase
// L2 current" share 8 characters including the space; the part then starts after that space and 7
// remain for "current". When the whole shorter title matches, no word is cut, so just leading
// spaces are dropped.
int TrailingPart(const QString& a, const QString& b)
{
    const int shorter = static_cast<int>(std::min(a.size(), b.size()));
    int equal = 0;
    while (equal < shorter && a[a.size() - 1 - equal] == b[b.size() - 1 - equal])
        ++equal;
    int start = static_cast<int>(a.size()) - equal;
    if (equal < shorter) {
        for (int i = start; i < a.size(); ++i) {
            if (IsSeparator(a[i])) {
                start = i + 1;
                break;
            }
        }
    }
    while (start < a.size() && a[start] == u' ')
        ++start;
    return static_cast<int>(a.size()) - start;
}

} // namespace

CGroupViewCore::CGroupViewCore(CMainFrame& frame) : m_frame(frame) {}

int CGroupViewCore::CommonStem(const std::string& first, const std::string& second, QString& out)
{
    out.clear();
    const QString a = QString::fromStdString(first);
    const QString b = QString::fromStdString(second);
    // A first title that opens with a one-character word joins no run. The second title is not
    // tested for this.
    if (a.size() > 1 && a[1] == u' ')
        return 0;
    const int leading = LeadingPart(a, b);
    const int trailing = HasBusWord(a) || HasBusWord(b) ? 0 : TrailingPart(a, b);
    constexpr int kShortest = 3;
    // Titles with " HARMO" fold by their ending alone, even if the shared beginning is longer.
    if (a.contains(u" HARMO") || b.contains(u" HARMO")) {
        if (trailing < kShortest)
            return 0;
        out = a.right(trailing);
        return trailing;
    }
    if (leading < kShortest && trailing < kShortest)
        return 0;
    // The longer part wins and a tie goes to the ending: "Phase L1 current" and "Phase L2 current"
    // give 5 for "Phase" against 7 for "current", so the stem is "current".
    out = leading > trailing ? a.left(leading) : a.right(trailing);
    return static_cast<int>(out.size());
}

CMorvex3Doc& CGroupViewCore::Document() const
{
    return m_frame.Document();
}

CDevice& CGroupViewCore::Device() const
{
    return Document().Device();
}

bool CGroupViewCore::FolderViewApplies() const
{
    return m_frame.FolderViewFlags(2) != 0;
}

int CGroupViewCore::GroupOfRow(int row) const
{
    // Callers rely on 0 for a row outside the table: it stands for no group when the list is empty
    // or when they look one row past the end.
    if (row < 0 || row >= RowCount())
        return 0;
    return m_rows[static_cast<std::size_t>(row)].group;
}

// Finds the last group of the run that starts at b, or returns b and leaves stem alone when the
// next title shares nothing. Titles are compared with the first one of the run, not with their
// neighbour, so the run cannot drift from title to title.
int CGroupViewCore::RunEnd(int b, int n, QString& stem) const
{
    const CDevice& device = Device();
    auto description = [&](int index) { return device.GetGroup(index)->GetDescription(); };
    if (b + 1 >= n || device.GetGroup(b + 1) == nullptr)
        return b;
    QString first;
    if (CommonStem(description(b), description(b + 1), first) == 0)
        return b;
    int end = b + 1;
    while (end + 1 < n && device.GetGroup(end + 1) != nullptr) {
        QString next;
        // A nonzero length means a stem of at least 3 characters, so reading next[0] after that
        // test is valid. A stem with another first letter ends the run.
        if (CommonStem(description(b), description(end + 1), next) == 0 || next[0] != first[0])
            break;
        ++end;
    }
    // The stem shown comes from the first and last title, since a later member may share less than
    // the second one did.
    CommonStem(description(b), description(end), stem);
    return end;
}

int CGroupViewCore::RowOfGroup(int group) const
{
    for (int r = 0; r < RowCount(); ++r) {
        const Row& row = m_rows[static_cast<std::size_t>(r)];
        // A folded row carries the number of its run's first group but stands for the whole run,
        // so it does not count as that group's own row.
        if (row.group == group && !row.folded)
            return r;
    }
    return -1;
}

void CGroupViewCore::ClearRows()
{
    // m_currentRow is kept on purpose of the next fill: SelectFirstRowIfLost checks whether it
    // still fits the new table.
    m_rows.clear();
    m_caret = -1;
}

void CGroupViewCore::SetListFlags(bool filled)
{
    m_frame.SetGroupListFilled(filled);
}

void CGroupViewCore::Changed()
{
    m_frame.View().RepaintGroupList();
}

void CGroupViewCore::SetScrollSizes(std::size_t longest)
{
    // The width is an estimate from the title length in bytes, so a title with non-ASCII letters
    // counts as longer than it looks. The height needs the finished row table, so call this after
    // the rows are added.
    m_scrollWidth = static_cast<int>(longest) * kCharWidth;
    m_scrollHeight = RowCount() * m_itemHeight;
}

void CGroupViewCore::FillGroupList(bool showOnlySelected)
{
    if (FolderViewApplies()) {
        // The list shows folder 1 now: so does the caption, and the button of the folder shown
        // before leads back to it.
        m_currentFolder = 1;
        // Folder 1 is the one the user now picks rows in: a first click is no folder change,
        // which would put the remembered row in place of the clicked one.
        m_lastSelFolder = 1;
        FillFolderList(1);
        return;
    }
    CDevice& device = Device();
    ClearRows();
    std::size_t longest = kShortestLongest;
    // With no group marked, a list of marked groups would be empty, so the filter is switched off
    // in the device as well as for this fill.
    if (device.GetSelectedGroups(nullptr, 0) == 0) {
        device.SetShowOnlySelGrp(false);
        showOnlySelected = false;
    }
    const int n = std::min(device.GetGroupCount(), kMaxGroups);
    const int current = Document().CurrentGroup();
    int runEnd = 0;        // the last group of the last run met
    int unfoldedEnd = 0;   // the last group of the unfolded run being listed
    int visibleFrom = -1;  // the rows of the current group's run
    int visibleTo = -1;
    for (int b = 1; b < n;) {
        const CParamGroup* group = device.GetGroup(b);
        if (group == nullptr)
            return;
        QString stem;
        int foldedEnd = 0;
        // Groups up to runEnd belong to a run already found and are not tested again; otherwise
        // the second group of an unfolded run would start a smaller run of its own.
        if (!showOnlySelected && b > runEnd) {
            const int end = RunEnd(b, n, stem);
            if (end > b) {
                runEnd = end;
                // With a run of groups 2 to 4 and group 3 current, the run is listed as three rows
                // to be scrolled into view. With group 7 current it becomes one folded row for
                // group 2, and the loop goes on at group 5.
                if (current >= b && current <= end) {
                    unfoldedEnd = end;
                    visibleFrom = RowCount();
                    visibleTo = RowCount() + (end - b);
                } else {
                    foldedEnd = end;
                }
            }
        }
        longest = std::max(longest, group->GetDescription().size());
        Row row;
        row.group = b;
        const QString description = QString::fromStdString(group->GetDescription());
        if (foldedEnd != 0) {
            row.text = QString(QChar(kBullet)) + QStringLiteral(" + ") + stem + QStringLiteral("...");
            row.folded = true;
        } else if (b <= unfoldedEnd) {
            row.text = QString(QChar(kBullet)) + QStringLiteral("  ") + description;
        } else {
            row.text = QString(QChar(kBullet)) + u' ' + description;
        }
        const int next = foldedEnd != 0 ? foldedEnd + 1 : b + 1;
        if (!group->IsSelected()) {
            if (showOnlySelected) {
                b = next;
                continue;
            }
            // The first character of a row is its mark: a bullet for a marked group, a blank
            // otherwise. MarkSelected rewrites that character in place, so the text must keep it.
            row.text[0] = u' ';
        }
        m_rows.push_back(row);
        b = next;
    }
    SetScrollSizes(longest);
    SetListFlags(true);
    m_showSelectedChecked = showOnlySelected;
    if (showOnlySelected)
        ScrollTo(0, 0);
    else if (visibleFrom >= 0)
        MakeRowsVisible(visibleFrom, visibleTo);
    SelectFirstRowIfLost(n);
    Changed();
}

void CGroupViewCore::FillFolderList(int folder)
{
    CDevice& device = Device();
    ClearRows();
    std::size_t longest = kShortestLongest;
    const int n = std::min(device.GetGroupCount(), kMaxGroups);
    for (int b = 1; b < n; ++b) {
        const CParamGroup* group = device.GetGroup(b);
        if (group == nullptr)
            break;
        // The comparison's result belongs to no folder of the menu; every folder lists it, so
        // that the page it shows is a row the user can leave by another.
        if (group->GetFolder() != folder && group->GetGroupType() != kGroupTypeCompareResult)
            continue;
        longest = std::max(longest, group->GetDescription().size());
        m_rows.push_back({QChar(u' ') + QString::fromStdString(group->GetDescription()), b, false, false});
    }
    SetScrollSizes(longest);
    SetListFlags(true);
    ScrollTo(0, 0);
    SelectFirstRowIfLost(n);
    Changed();
}

void CGroupViewCore::SelectFirstRowIfLost(int n)
{
    if (!m_frame.DocumentHasModel())
        return;
    // The current row survives a refill as a bare number, so it may lie past the end of a shorter
    // list. Notification stays off because this runs inside a fill, and OnSelChange could start
    // another one.
    if (m_currentRow < 0 || m_currentRow >= RowCount() || Document().CurrentGroup() >= n)
        SelectGroup(GroupOfRow(0), false);
}

void CGroupViewCore::SelectGroup(int index, bool notify)
{
    // OnSelChange comes first because it sets the current group from the row flags or the
    // remembered row and may refill the table; the index asked for then overrides its choice.
    if (notify)
        OnSelChange();
    Document().SetCurrentGroup(index);
    for (int r = 0; r < RowCount(); ++r) {
        Row& row = m_rows[static_cast<std::size_t>(r)];
        // A group without a row leaves no row selected, and the caret and current row stay as they
        // were.
        row.selected = row.group == index;
        if (row.selected) {
            m_caret = r;
            m_currentRow = r;
        }
    }
    if (notify && m_currentRow >= 0)
        MakeRowsVisible(m_currentRow, m_currentRow);
    Changed();
}

void CGroupViewCore::ClearList()
{
    ClearRows();
    SetListFlags(false);
    Changed();
}

void CGroupViewCore::ShowFolder(int folder)
{
    if (folder == m_currentFolder)
        return;
    CDevice& device = Device();
    const int n = std::min(device.GetGroupCount(), kMaxGroups);
    bool present = false;
    for (int b = 1; b < n && !present; ++b) {
        const CParamGroup* group = device.GetGroup(b);
        present = group != nullptr && group->GetFolder() == folder;
    }
    // A folder with no group of its own leaves the present list and folder untouched.
    if (!present)
        return;
    m_currentFolder = folder;
    FillFolderList(folder);
    // This must follow the fill, since the remembered row is translated through the new row table.
    // A row past its end gives 0, and the first row is taken instead.
    const int remembered = m_frame.Caption().GetFolderGroup(folder, *this);
    SelectGroup(remembered != 0 ? remembered : GroupOfRow(0), true);
}

void CGroupViewCore::MarkSelected(bool flag)
{
    CDevice& device = Device();
    std::vector<int> wasSelected;
    for (int r = 0; r < RowCount(); ++r) {
        Row& row = m_rows[static_cast<std::size_t>(r)];
        if (!row.selected)
            continue;
        wasSelected.push_back(r);
        CParamGroup* group = device.GetGroup(row.group);
        if (group != nullptr && group->IsSelected() != flag) {
            group->SetSelected(flag);
            if (!row.text.isEmpty())
                row.text[0] = flag ? QChar(kBullet) : QChar(u' ');
        }
        row.selected = false;
    }
    // SelectGroup clears the row flags except for the current group, so the user's selection is
    // put back below. Without notification the table is not refilled, which keeps the saved row
    // indexes valid.
    SelectGroup(Document().CurrentGroup(), false);
    for (int r : wasSelected)
        m_rows[static_cast<std::size_t>(r)].selected = true;
    Changed();
}

// Sets the row flags alone and ignores indexes outside the table; the document follows when
// OnSelChange runs afterwards.
void CGroupViewCore::SetUserSelection(const std::vector<int>& rows)
{
    for (Row& row : m_rows)
        row.selected = false;
    for (int r : rows) {
        if (r >= 0 && r < RowCount())
            m_rows[static_cast<std::size_t>(r)].selected = true;
    }
}

void CGroupViewCore::OnSelChange()
{
    if (m_rows.empty())
        return;
    int row = -1;
    const bool folders = FolderViewApplies();
    if (folders && m_currentFolder != m_lastSelFolder) {
        m_lastSelFolder = m_currentFolder;
        // On the first call after a folder change the remembered row counts, not the row flags,
        // which the fill has just reset.
        row = m_frame.Caption().GetFolderRow(m_currentFolder);
    } else {
        const auto first = std::find_if(m_rows.begin(), m_rows.end(), [](const Row& r) { return r.selected; });
        row = first != m_rows.end() ? static_cast<int>(first - m_rows.begin()) : -1;
        if (!folders)
            m_lastSelFolder = 0;
    }
    // Choosing the current row again skips this block and leads just to the repaints and the
    // refresh.
    if (row != m_currentRow) {
        m_currentRow = row;
        if (row == -1) {
            Document().SetCurrentGroup(1);
            m_currentRow = 0;
        } else {
            Document().SetCurrentGroup(GroupOfRow(row));
            m_frame.View().ScrollParamViewHome();
        }
        m_frame.Caption().RememberFolderRow(m_currentFolder, m_currentRow);
        MakeRowsVisible(m_currentRow, m_currentRow);
        // A remembered row may exceed the present list, so the index is held to the last row; the
        // table is known not to be empty here.
        const Row& chosen = m_rows[static_cast<std::size_t>(std::min(m_currentRow, RowCount() - 1))];
        // Past the last row the table holds 0, so a folded last row unfolds too.
        const bool nextIsNextGroup = GroupOfRow(m_currentRow + 1) == chosen.group + 1;
        // A folded row for groups 3 to 6 is followed by group 7, not 4, so the run is opened. The
        // refill unfolds it because group 3 was made current above.
        if (!Device().GetShowOnlySelGrp() && chosen.folded && !nextIsNextGroup && !folders) {
            // The number is copied because the refill clears the table that chosen refers to.
            const int first = chosen.group;
            FillGroupList(false);
            SelectGroup(first, false);
        }
    }
    m_frame.View().RepaintCaption();
    m_frame.View().RepaintParamView();
    if (CParamGroup* group = m_frame.GetCurrentGroup())
        group->ScheduleRefresh(kRefreshDelayMs);
}

void CGroupViewCore::OnInitialUpdate()
{
    // The frame's flag keeps an already filled list, with its selection and scroll position, from
    // being rebuilt.
    if (!m_frame.IsGroupListFilled())
        FillGroupList(false);
}

void CGroupViewCore::SetMetrics(int itemHeight, int windowHeight)
{
    // A height of at least 1 keeps row positions distinct. The total height is worked out again
    // because the rows may have been added under the old item height.
    m_itemHeight = std::max(1, itemHeight);
    m_windowHeight = windowHeight;
    m_scrollHeight = RowCount() * m_itemHeight;
}

void CGroupViewCore::ScrollTo(int x, int y)
{
    // The inner max keeps the upper bound from falling below 0, which std::clamp requires.
    m_scrollX = std::clamp(x, 0, std::max(0, m_scrollWidth));
    m_scrollY = std::clamp(y, 0, std::max(0, m_scrollHeight));
}

// Scrolls no further than needed, with a as the upper and b as the lower row. With 20 per row, 100
// visible and the scroll at 0, row 9 begins at 180, so the list moves to 80.
void CGroupViewCore::MakeRowsVisible(int a, int b)
{
    const int visible = m_windowHeight - kVisibleMargin;
    const int topA = a * m_itemHeight;
    const int topB = b * m_itemHeight;
    if (topA < m_scrollY)
        ScrollTo(m_scrollX, topA);
    else if (topB - m_scrollY > visible)
        ScrollTo(m_scrollX, topB - visible);
}
