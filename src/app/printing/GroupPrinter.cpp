/*
 * Prints device groups as one job, a sheet per group. A run collects group indexes, sets up and
 * begins the job, then makes each group the document's current one before its sheet is drawn,
 * because the job draws whichever group is current. Once the job has begun, its end and the return
 * to the group shown before follow, whatever the result of the pages.
 */
#include "app/printing/GroupPrinter.h"

#include "app/frame/MainFrame.h"
#include "app/document/Morvex3Doc.h"
#include "common/Host.h"
#include "common/MessageCatalog.h"
#include "model/GroupType.h"
#include "model/ParamGroup.h"

CGroupPrinter::CGroupPrinter(CMainFrame& frame, IGroupPrintJob& job, QString documentTitle)
    : m_frame(frame), m_job(job), m_title(std::move(documentTitle))
{
}

QString CGroupPrinter::PageLine(unsigned page, unsigned pages)
{
    return QStringLiteral("Page %1 of %2").arg(page).arg(pages);
}

std::vector<int> CGroupPrinter::AllGroups() const
{
    // The comparison's result is a view of one comparison, not a setting of the relay.
    std::vector<int> groups;
    const CDevice& device = m_frame.Document().Device();
    // Starts at 1, so group 0 is left out here, while a selected group 0 does print. With five
    // groups and a comparison result at 3, the list is 1, 2, 4.
    for (int g = 1; g < device.GetGroupCount(); ++g) {
        const CParamGroup* group = device.GetGroup(g);
        if (group == nullptr || group->GetGroupType() != kGroupTypeCompareResult)
            groups.push_back(g);
    }
    return groups;
}

std::vector<int> CGroupPrinter::SelectedGroups() const
{
    std::vector<int> groups;
    const CDevice& device = m_frame.Document().Device();
    for (int g = 0; g < device.GetGroupCount(); ++g) {
        const CParamGroup* group = device.GetGroup(g);
        if (group != nullptr && group->IsSelected())
            groups.push_back(g);
    }
    return groups;
}

bool CGroupPrinter::ConfirmPrintAll(int pages) const
{
    MessageBoxContent question;
    question.caption = "Print All Groups";
    question.lines[0] = QStringLiteral("OK to print %1 pages ?").arg(pages).toStdU16String();
    question.icon = kIconQuestion;
    question.okMode = true;
    question.no = false;
    // Cancel is the default, so a hasty Enter does not start a long print.
    question.defaultButton = kButtonCancel;
    const int answer = IHost::Current().AskQuestion(question);
    return answer == kResultOk || answer == kResultYes;
}

CGroupPrinter::Result CGroupPrinter::PrintAllGroups()
{
    // Cleared before any early return, so a run that prints nothing does not report the previous
    // run's sheets.
    m_printed = 0;
    if (!m_frame.DocumentHasModel())
        return Result::NoModel;
    const std::vector<int> groups = AllGroups();
    // One group fills one sheet, so the number of groups is the number of pages asked about.
    if (!ConfirmPrintAll(static_cast<int>(groups.size())))
        return Result::Declined;
    return Print(groups);
}

CGroupPrinter::Result CGroupPrinter::PrintSelectedGroups()
{
    m_printed = 0;
    if (!m_frame.DocumentHasModel())
        return Result::NoModel;
    return Print(SelectedGroups());
}

CGroupPrinter::Result CGroupPrinter::Print(const std::vector<int>& groups)
{
    // A job of no sheets would only leave an empty file behind.
    if (groups.empty())
        return Result::Printed;
    // Read before PrintPages changes it. The early returns below need no restoring, since no group
    // has been made current by then.
    const int remembered = m_frame.Document().CurrentGroup();
    if (!m_job.Setup())
        return Result::SetupCancelled;
    IPrintTarget* target = m_job.Begin(JobName(m_title));
    if (target == nullptr) {
        IHost::Current().ShowSystemMessage("Could not start print job.", std::string(), SystemIcon::Warning);
        return Result::CouldNotStart;
    }
    const Result result = PrintPages(*target, groups);
    // A cancel and a refused sheet both abort the job.
    m_job.End(result != Result::Printed);
    m_frame.GroupList().SelectGroup(remembered, true);
    return result;
}

CGroupPrinter::Result CGroupPrinter::PrintPages(IPrintTarget& target, const std::vector<int>& groups)
{
    const auto pages = static_cast<unsigned>(groups.size());
    for (unsigned page = 1; page <= pages; ++page) {
        MakeCurrent(groups[page - 1]);
        m_job.ShowPageLine(PageLine(page, pages));
        // Begin already supplied the first sheet, so three groups ask for a new page only twice.
        if (page > 1 && !target.NewPage())
            return Result::Aborted;
        m_job.PrintCurrentGroup(target);
        // Counted before the cancel check, because this sheet is already drawn: a cancel noticed
        // after sheet 2 of 5 leaves the count at 2.
        ++m_printed;
        if (m_job.IsCancelled())
            return Result::Cancelled;
    }
    return Result::Printed;
}

void CGroupPrinter::MakeCurrent(int group)
{
    // The group changes first, so that the scrolling and both repaints work on the new one.
    m_frame.Document().SetCurrentGroup(group);
    IFrameView& view = m_frame.View();
    view.ScrollParamViewHome();
    view.RepaintParamView();
    view.RepaintCaption();
}
