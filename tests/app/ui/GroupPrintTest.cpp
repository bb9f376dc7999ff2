// Printing from the main window through Qt's print support: selected groups and all groups into
// a PDF file, read back with the PDF tools (pages and texts); the progress window while the job
// runs, its Cancel, a job that cannot start, the active view's print and its preview.

#include "app/printing/ui/GroupPrintWindow.h"
#include "app/frame/ui/MainFrameWindow.h"
#include "app/printing/ui/GroupPrintProgress.h"

#include "../../model/PageFixtures.h"
#include "../FrameFixture.h"

#include "FakeHost.h"
#include "PdfTool.h"
#include "TempFolder.h"

#include <QApplication>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using namespace FrameCmd;

// Titles that neither fold in the list nor hold one another.
const char* const kTitles[] = {"Alpha", "Bravo", "Charlie", "Delta", "Echo", "Foxtrot", "Golf",
                               "Hotel", "India", "Juliett", "Kilo", "Lima", "Mike", "November"};
constexpr int kGroups = 14;

int PdfPages(const QString& pdf)
{
    const QString info = RunPdfTool("pdfinfo", {pdf});
    const QRegularExpressionMatch m = QRegularExpression("Pages:\\s+(\\d+)").match(info);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

CGroupPrintProgress* Progress()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* p = qobject_cast<CGroupPrintProgress*>(w); p != nullptr && p->isVisible())
            return p;
    }
    return nullptr;
}

class GroupPrintTest : public ::testing::Test, protected CFrameFixture {
protected:
    GroupPrintTest()
    {
        CDevice& device = document.Device();
        device.Clear();
        device.SetDeviceName(u"Feeder K12");
        device.AddGroup(MakeGroup("Root", "Root"));
        for (int g = 0; g < kGroups; ++g) {
            auto group = MakeGroup(std::string("G") + std::to_string(g + 1), std::string(kTitles[g]) + " stage");
            AddRow(*group, "S1", std::string(kTitles[g]) + " setting", std::to_string(g * 10), "s");
            device.AddGroup(std::move(group));
        }
        // A document that holds the model, as one read from a relay or a file does.
        document.SetEmpty(false);
        frame.SetView(&window);
        frame.GroupList().FillGroupList(false);
        frame.GroupList().SelectGroup(5, false);
        window.resize(900, 600);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        QApplication::processEvents();
        // The print dialog a user would fill in: a PDF file in the test's folder.
        window.Printing().SetPrintDialog([this](QPrinter& printer) {
            ++dialogs;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return true;
        });
    }

    void Select(std::initializer_list<int> groups)
    {
        for (int g : groups)
            document.Device().GetGroup(g)->SetSelected(true);
    }

    // The texts of each sheet of the file.
    QStringList Sheets() const { return RunPdfTool("pdftotext", {pdf, "-"}).split('\f'); }

    // Checks that sheet `sheet` shows group `group`'s page under the header, and no other group.
    void ExpectSheetOf(const QStringList& sheets, int sheet, int group) const
    {
        SCOPED_TRACE(sheet);
        ASSERT_LT(sheet, sheets.size());
        const QString& text = sheets[sheet];
        // The caption pane's header above the group.
        EXPECT_TRUE(text.contains("Feeder K12")) << text.toStdString();
        for (int g = 1; g <= kGroups; ++g) {
            const QString title = QString(kTitles[g - 1]) + " stage";
            EXPECT_EQ(text.contains(title), g == group) << title.toStdString() << "\n" << text.toStdString();
        }
        EXPECT_TRUE(text.contains(QString(kTitles[group - 1]) + " setting")) << text.toStdString();
    }

    ScopedFakeHost host;
    TempFolder folder;
    QString pdf = folder.File("groups.pdf");
    int dialogs = 0;
    CMainFrameWindow window{frame, nullptr, nullptr};
};

TEST_F(GroupPrintTest, SelectedGroupsPrintOneSheetEachWithTheRunningPageLine)
{
    Select({3, 7, 12});
    window.UpdateCommands();
    ASSERT_TRUE(frame.IsCommandEnabled(kPrintSelectedGroups));
    // What the progress window and the main window show on each sheet, seen from the events the
    // job serves between its sheets.
    std::vector<QString> lines;
    std::vector<bool> windowEnabled;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (CGroupPrintProgress* progress = Progress()) {
            if (lines.empty() || lines.back() != progress->PageLine()) {
                lines.push_back(progress->PageLine());
                windowEnabled.push_back(window.isEnabled());
            }
        }
    });
    watch.start(0);
    ASSERT_TRUE(frame.OnCommand(kPrintSelectedGroups));
    watch.stop();

    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(lines, (std::vector<QString>{"Page 1 of 3", "Page 2 of 3", "Page 3 of 3"}));
    EXPECT_EQ(windowEnabled, (std::vector<bool>{false, false, false}));
    EXPECT_TRUE(window.isEnabled());
    EXPECT_EQ(Progress(), nullptr);
    EXPECT_EQ(document.CurrentGroup(), 5);

    ASSERT_EQ(PdfPages(pdf), 3);
    const QStringList sheets = Sheets();
    ExpectSheetOf(sheets, 0, 3);
    ExpectSheetOf(sheets, 1, 7);
    ExpectSheetOf(sheets, 2, 12);
}

TEST_F(GroupPrintTest, PrintAllPrintsEveryGroupAfterTheRootOnceConfirmed)
{
    host.Answer({kResultOk});
    ASSERT_TRUE(frame.OnCommand(kPrintAllGroups));
    ASSERT_EQ(host.PreparedQuestions().size(), 1u);
    EXPECT_EQ(host.PreparedQuestions()[0].lines[0], u"OK to print 14 pages ?");
    ASSERT_EQ(PdfPages(pdf), kGroups);
    const QStringList sheets = Sheets();
    for (int g = 1; g <= kGroups; ++g)
        ExpectSheetOf(sheets, g - 1, g);
    EXPECT_EQ(document.CurrentGroup(), 5);
}

TEST_F(GroupPrintTest, CancellingTheQuestionPrintsNothing)
{
    host.Answer({kResultCancel});
    frame.OnCommand(kPrintAllGroups);
    EXPECT_EQ(dialogs, 0);
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_EQ(document.CurrentGroup(), 5);
}

TEST_F(GroupPrintTest, CancelInTheProgressWindowStopsTheJobAndGivesTheGroupBack)
{
    host.Answer({kResultOk});
    // Cancel from the second sheet on: the page line names the sheet, group n is sheet n.
    int cancelledOnPage = 0;
    int currentWhenCancelled = 0;
    QTimer press;
    QObject::connect(&press, &QTimer::timeout, [&] {
        CGroupPrintProgress* progress = Progress();
        if (progress == nullptr || cancelledOnPage != 0)
            return;
        const QRegularExpressionMatch m = QRegularExpression("^Page (\\d+) of 14$").match(progress->PageLine());
        if (m.hasMatch() && m.captured(1).toInt() >= 2) {
            cancelledOnPage = m.captured(1).toInt();
            currentWhenCancelled = document.CurrentGroup();
            QTest::mouseClick(progress->findChild<QPushButton*>("cancel"), Qt::LeftButton);
        }
    });
    press.start(0);
    frame.OnCommand(kPrintAllGroups);
    press.stop();

    ASSERT_GE(cancelledOnPage, 2);
    ASSERT_LT(cancelledOnPage, kGroups);
    EXPECT_EQ(currentWhenCancelled, cancelledOnPage);
    EXPECT_EQ(document.CurrentGroup(), 5);
    EXPECT_TRUE(window.isEnabled());
    EXPECT_EQ(Progress(), nullptr);
    // The job ended after the sheet in hand: no later group reached the file.
    if (QFile::exists(pdf)) {
        const QString text = RunPdfTool("pdftotext", {pdf, "-"});
        const QString next = QString(kTitles[cancelledOnPage]) + " stage";
        EXPECT_FALSE(text.contains(next)) << text.toStdString();
    }
}

TEST_F(GroupPrintTest, AJobThatCannotStartSaysSoAndLeavesTheGroup)
{
    Select({3});
    window.Printing().SetPrintDialog([this](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(folder.File("no such folder/groups.pdf"));
        return true;
    });
    frame.OnCommand(kPrintSelectedGroups);
    const auto messages = host.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Could not start print job.");
    EXPECT_EQ(document.CurrentGroup(), 5);
    EXPECT_TRUE(window.isEnabled());
    EXPECT_EQ(Progress(), nullptr);
}

TEST_F(GroupPrintTest, TheActiveViewPrintsAndPreviewsTheCurrentGroup)
{
    // The current group with a page break: two sheets.
    CParamGroup& current = *document.Device().GetGroup(5);
    AddRow(current, "S2", "Echo second page", "1", "s", kTypePrintPageBreak);
    window.RepaintParamView();
    QApplication::processEvents();

    ASSERT_TRUE(frame.OnCommand(kFilePrint));
    ASSERT_EQ(PdfPages(pdf), 2);
    const QStringList sheets = Sheets();
    EXPECT_TRUE(sheets[0].contains("Echo setting")) << sheets[0].toStdString();
    EXPECT_FALSE(sheets[0].contains("Echo second page")) << sheets[0].toStdString();
    EXPECT_TRUE(sheets[1].contains("Echo second page")) << sheets[1].toStdString();

    const std::unique_ptr<QPrintPreviewDialog> preview = window.Printing().CreatePreview();
    auto* widget = preview->findChild<QPrintPreviewWidget*>();
    ASSERT_NE(widget, nullptr);
    preview->show();
    widget->updatePreview();
    QApplication::processEvents();
    EXPECT_EQ(widget->pageCount(), 2);
    preview->close();
}

} // namespace
