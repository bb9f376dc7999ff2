// Groups printed as the sheets of one job, without a printer: which groups and in what order,
// the page line, the Print All question, the job's name, and the current group given back after
// the job, a cancel or a refused sheet; a job that cannot start prints nothing.

#include "app/printing/GroupPrinter.h"

#include "FakeHost.h"
#include "FrameFixture.h"
#include "TempFolder.h"
#include "model/GroupType.h"
#include "model/ParamGroup.h"
#include "platform/PainterCanvas.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// Sheets that count themselves; the one numbered `refuseSheet` cannot be started.
class CCountingTarget : public IPrintTarget {
public:
    platform::CCanvas& Canvas() override { return m_canvas; }
    platform::Size Resolution() const override { return {100, 140}; }
    // Refuses before counting, so a refused sheet leaves the count as it was. With refuseSheet 2
    // the first call fails and sheets stays at 1; with 0 no call is refused, as the next number is
    // at least 2.
    bool NewPage() override
    {
        if (sheets + 1 == refuseSheet)
            return false;
        ++sheets;
        return true;
    }

    // Starts at one because the first sheet comes with the job; NewPage is for the sheets after
    // it.
    int sheets = 1;
    int refuseSheet = 0;

private:
    // The order of these three members matters: the painter needs the image and the canvas needs
    // the painter. They are destroyed in reverse, so the painter ends before the image it draws
    // on.
    QImage m_image{8, 8, QImage::Format_RGB32};
    QPainter m_painter{&m_image};
    platform::CPainterCanvas m_canvas{m_painter};
};

// A job that records what the printing did; the user cancels after `cancelAfterPages`.
class CRecordingJob : public IGroupPrintJob {
public:
    explicit CRecordingJob(CMorvex3Doc& document) : m_document(document) {}

    bool Setup() override
    {
        ++setups;
        return acceptDialog;
    }
    // The name is recorded even when the start is refused, so an empty name afterwards means that
    // the printing never got this far. Null stands for a job that could not start; otherwise the
    // target stays owned by this object.
    IPrintTarget* Begin(const QString& documentName) override
    {
        name = documentName;
        return canStart ? &target : nullptr;
    }
    void ShowPageLine(const QString& line) override { pageLines.push_back(line); }
    // Worked out from the pages printed so far: with 1 it turns true once the first page is done,
    // and 0 means the user does not cancel.
    bool IsCancelled() override { return cancelAfterPages > 0 && static_cast<int>(printed.size()) >= cancelAfterPages; }
    // Notes which group the document has as current at this moment, so the list proves that the
    // printer made each group current before printing it. The target must be the one that Begin
    // handed out.
    void PrintCurrentGroup(IPrintTarget& on) override
    {
        EXPECT_EQ(&on, &target);
        printed.push_back(m_document.CurrentGroup());
    }
    void End(bool wasAborted) override
    {
        ++ends;
        aborted = wasAborted;
    }

    bool acceptDialog = true;
    bool canStart = true;
    int cancelAfterPages = 0;
    CCountingTarget target;
    int setups = 0;
    int ends = 0;
    bool aborted = false;
    QString name;
    std::vector<QString> pageLines;
    std::vector<int> printed;

private:
    CMorvex3Doc& m_document;
};

class GroupPrinterTest : public ::testing::Test, protected CFrameFixture {
protected:
    // Groups 1 .. 14; those in `selected` carry the selected flag. Group 5 is current.
    void MakeGroups(const std::vector<int>& selected)
    {
        std::vector<TestGroup> groups;
        for (int g = 1; g <= 14; ++g)
            groups.push_back({"Group number " + std::to_string(g), 0,
                              std::find(selected.begin(), selected.end(), g) != selected.end()});
        SetGroups(groups);
        // The list is filled before a group is selected in it, as the rows have to be there first.
        frame.GroupList().FillGroupList(false);
        // Group 5 is in none of the selections the tests make, so finding it current after such a
        // job shows that it was put back.
        frame.GroupList().SelectGroup(5, false);
    }

    ScopedFakeHost host;
    CRecordingJob job{document};
};

TEST_F(GroupPrinterTest, SelectedGroupsPrintInMenuOrderWithTheirPageLine)
{
    // Given out of order on purpose: the selection is a flag on each group, so the job follows the
    // menu and prints 3, 7, 12.
    MakeGroups({12, 3, 7});
    CGroupPrinter printer(frame, job, "Untitled");
    EXPECT_EQ(printer.PrintSelectedGroups(), CGroupPrinter::Result::Printed);
    EXPECT_EQ(job.printed, (std::vector<int>{3, 7, 12}));
    EXPECT_EQ(job.pageLines, (std::vector<QString>{"Page 1 of 3", "Page 2 of 3", "Page 3 of 3"}));
    // The first sheet comes with the job and two more are asked for with NewPage.
    EXPECT_EQ(job.target.sheets, 3);
    EXPECT_EQ(printer.PagesPrinted(), 3);
    EXPECT_EQ(job.ends, 1);
    EXPECT_FALSE(job.aborted);
    EXPECT_EQ(document.CurrentGroup(), 5);
    // Selecting groups asks nothing.
    EXPECT_TRUE(host.PreparedQuestions().empty());
}

TEST_F(GroupPrinterTest, PrintAllAsksForTheGroupsAfterTheRootThenPrintsThemAll)
{
    MakeGroups({});
    // The answer is prepared before the call, because the question is asked and answered inside
    // PrintAllGroups.
    host.Answer({kResultOk});
    CGroupPrinter printer(frame, job, "Untitled");
    EXPECT_EQ(printer.PrintAllGroups(), CGroupPrinter::Result::Printed);

    const auto questions = host.PreparedQuestions();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].caption, "Print All Groups");
    // The root at index 0 is not counted, only the groups 1 to 14.
    EXPECT_EQ(questions[0].lines[0], u"OK to print 14 pages ?");
    EXPECT_TRUE(questions[0].okMode);
    EXPECT_TRUE(questions[0].cancel);
    EXPECT_FALSE(questions[0].no);
    EXPECT_EQ(questions[0].icon, kIconQuestion);
    // Cancel is the default, so simply confirming the box does not send all the groups to the
    // printer.
    EXPECT_EQ(questions[0].defaultButton, kButtonCancel);

    std::vector<int> all;
    for (int g = 1; g <= 14; ++g)
        all.push_back(g);
    EXPECT_EQ(job.printed, all);
    EXPECT_EQ(job.pageLines.back(), "Page 14 of 14");
    EXPECT_EQ(document.CurrentGroup(), 5);
}

TEST_F(GroupPrinterTest, PrintAllLeavesOutTheComparisonResultThatSelectingStillPrints)
{
    MakeGroups({});
    // Added behind the existing groups, it gets index 15: the root, fourteen groups and this one
    // make the sixteen counted below.
    CParamGroup* result = document.Device().FindOrCreateCompareGroup("Compare result", kGroupTypeCompareResult);
    ASSERT_NE(result, nullptr);
    ASSERT_EQ(document.Device().GetGroupCount(), 16);
    host.Answer({kResultOk});
    CGroupPrinter all(frame, job, "Untitled");
    EXPECT_EQ(all.PrintAllGroups(), CGroupPrinter::Result::Printed);
    ASSERT_EQ(host.PreparedQuestions().size(), 1u);
    EXPECT_EQ(host.PreparedQuestions()[0].lines[0], u"OK to print 14 pages ?");
    ASSERT_EQ(job.printed.size(), 14u);
    EXPECT_EQ(job.printed.back(), 14);

    // Chosen by the user, it prints.
    job.printed.clear();
    // Only this group carries the selected flag, so the second job has one page. The list of
    // printed groups was emptied before, since both jobs are recorded by the same object.
    result->SetSelected(true);
    CGroupPrinter selected(frame, job, "Untitled");
    EXPECT_EQ(selected.PrintSelectedGroups(), CGroupPrinter::Result::Printed);
    EXPECT_EQ(job.printed, std::vector<int>{15});
}

TEST_F(GroupPrinterTest, ADeclinedQuestionOrDialogPrintsNothingAndKeepsTheCurrentGroup)
{
    MakeGroups({2});
    host.Answer({kResultCancel});
    CGroupPrinter printer(frame, job, "Untitled");
    EXPECT_EQ(printer.PrintAllGroups(), CGroupPrinter::Result::Declined);
    // The question comes before the print dialog, so declining it means that the dialog is not
    // opened.
    EXPECT_EQ(job.setups, 0);

    job.acceptDialog = false;
    // Printing the selected groups asks no question, so here the refused dialog is what ends it,
    // after one call of Setup.
    EXPECT_EQ(printer.PrintSelectedGroups(), CGroupPrinter::Result::SetupCancelled);
    EXPECT_EQ(job.setups, 1);

    EXPECT_TRUE(job.printed.empty());
    // End belongs to a job that was begun. Nothing was begun in either attempt, which the empty
    // name confirms.
    EXPECT_EQ(job.ends, 0);
    EXPECT_TRUE(job.name.isEmpty());
    EXPECT_EQ(document.CurrentGroup(), 5);
}

TEST_F(GroupPrinterTest, AJobThatCannotStartSaysSoAndPrintsNothing)
{
    MakeGroups({3, 4});
    job.canStart = false;
    CGroupPrinter printer(frame, job, "Untitled");
    EXPECT_EQ(printer.PrintSelectedGroups(), CGroupPrinter::Result::CouldNotStart);
    const auto messages = host.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Could not start print job.");
    EXPECT_TRUE(job.printed.empty());
    EXPECT_TRUE(job.pageLines.empty());
    // A failed Begin must not be followed by End, unlike a job that is aborted after its start.
    EXPECT_EQ(job.ends, 0);
    EXPECT_EQ(document.CurrentGroup(), 5);
}

TEST_F(GroupPrinterTest, AJobEndedEarlyIsAbortedAndGivesTheCurrentGroupBack)
{
    struct Case {
        const char* name;
        int cancelAfterPages;
        int refuseSheet;
        CGroupPrinter::Result result;
        std::vector<int> printed;
    };
    // A cancel counts even when the last page is already out: with 3 all groups are printed and
    // the result is still Cancelled. In the third case group 3 goes on the first sheet and the
    // request for the second is refused, which gives Aborted.
    const Case cases[] = {
        {"cancel after the first page", 1, 0, CGroupPrinter::Result::Cancelled, {3}},
        {"cancel during the last page", 3, 0, CGroupPrinter::Result::Cancelled, {3, 7, 12}},
        {"the second sheet refused", 0, 2, CGroupPrinter::Result::Aborted, {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeGroups({3, 7, 12});
        // A new job for each case, because the printed list, the sheet count and the number of
        // ends add up over a job's life.
        CRecordingJob run(document);
        run.cancelAfterPages = c.cancelAfterPages;
        run.target.refuseSheet = c.refuseSheet;
        CGroupPrinter printer(frame, run, "Untitled");
        EXPECT_EQ(printer.PrintSelectedGroups(), c.result);
        EXPECT_EQ(run.printed, c.printed);
        // An early end still closes the job exactly once, marked as aborted, whether the user or
        // the target stopped it.
        EXPECT_EQ(run.ends, 1);
        EXPECT_TRUE(run.aborted);
        EXPECT_EQ(document.CurrentGroup(), 5);
        // The group list's own row is checked besides the document's current group, since the two
        // are kept separately and must agree after the job.
        EXPECT_EQ(frame.GroupList().Rows()[static_cast<std::size_t>(frame.GroupList().CurrentRow())].group, 5);
    }
}

TEST_F(GroupPrinterTest, TheJobIsNamedAfterTheTitleCutTo31Characters)
{
    MakeGroups({1});
    const QString title = "A settings file with a long name of 40 ch";
    CGroupPrinter printer(frame, job, title);
    printer.PrintSelectedGroups();
    // The cut takes no notice of words: the name ends in "a long nam".
    EXPECT_EQ(job.name, title.left(31));
    // Makes sure the title really was long enough: for a shorter one, left(31) would return it
    // whole and the comparison above would prove nothing about cutting.
    EXPECT_EQ(job.name.size(), 31);
}

TEST_F(GroupPrinterTest, NothingHappensWithoutADeviceModel)
{
    SetGroups({});
    CGroupPrinter printer(frame, job, "Untitled");
    // The missing model is noticed before anything else, so neither the question nor the print
    // dialog appears for either command.
    EXPECT_EQ(printer.PrintAllGroups(), CGroupPrinter::Result::NoModel);
    EXPECT_EQ(printer.PrintSelectedGroups(), CGroupPrinter::Result::NoModel);
    EXPECT_TRUE(host.PreparedQuestions().empty());
    EXPECT_EQ(job.setups, 0);
}

} // namespace

TEST_F(GroupPrinterTest, PrintActiveViewPrintsTheRecordWhileTheRecordRowIsShown)
{
    REQUIRE_SHARED_TESTDATA("comtrade-jl");
    MakeGroups({});
    int recordPrints = 0;
    // The callback counts in a local variable by reference, so it must not outlive the test; the
    // empty one set at the end takes it out of the frame.
    frame.SetRecordPrinter([&recordPrints] { ++recordPrints; });
    ASSERT_TRUE(document.OpenRecordFilePair(SharedTestDataPath("comtrade-jl/1999-ascii-pq.cfg"), nullptr));
    frame.ShowRecordView();
    EXPECT_TRUE(frame.OnCommand(FrameCmd::kFilePrint));
    EXPECT_EQ(recordPrints, 1);
    // The same print command is given in both views, and only the row shown decides who prints;
    // the count staying at 1 shows that the record's printer was passed over.
    frame.ShowParameterView();
    frame.OnCommand(FrameCmd::kFilePrint);
    EXPECT_EQ(recordPrints, 1) << "the parameter row prints its groups";
    frame.SetRecordPrinter({});
}
