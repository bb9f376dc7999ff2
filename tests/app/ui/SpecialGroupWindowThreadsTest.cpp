// The main window connected to the large simulated relay, its special groups used as a user does:
// the matrix page shown, a click on a cell of the matrix page, the used-signals filter,
// the matrix page printed to a PDF, Clear Matrix Connections, and Clear Eventbuffer once the
// event log holds events.

#include "app/frame/ui/MainFrameWindow.h"
#include "app/printing/ui/GroupPrintWindow.h"
#include "app/view/ui/ParamView.h"
#include "groups/EventLogGroup.h"
#include "app/application/ProgramGroupTypes.h"
#include "groups/LogicGroup.h"
#include "groups/OutputMatrixGroup.h"
#include "model/GroupTypeRegistry.h"
#include "model/Device.h"

#include "../../groups/MatrixPageFixture.h"
#include "../DeviceFrameFixture.h"
#include "PdfTool.h"

#include <QAction>
#include <QApplication>
#include <QPrinter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>

namespace {

bool IsMarkedChanged(const CParameter& row)
{
    return row.TestWriteFlags(kWriteChanged) && !row.TestReadFlags(kReadSynchronised);
}

class SpecialGroupWindowThreads : public DeviceFrameTest {
protected:
    bool StartsRelayInSetUp() const override { return false; }
    // The frame reaches the user through the window, not the fixture's recording view.
    void SetUp() override
    {
        DeviceFrameTest::SetUp();
        RegisterProgramGroupTypes();
        // The logic model is built over the matrix's rows.
        RegisterOutputMatrixGroup();
        RegisterLogicGroup();
        frame.SetView(&window);
    }
    void TearDown() override
    {
        DeviceFrameTest::TearDown();
        frame.SetView(&view);
        CGroupTypeRegistry::Instance().Clear();
    }

    // The window connected to the relay through its Connect command at the configurator's level.
    void ConnectWindow()
    {
        window.resize(1400, 900);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.UpdateCommands();
        dialogs.Expect<CAccessLevelDlg>([](CAccessLevelDlg& dlg) {
            dlg.UserClick(CAccessLevelDlg::kIdConfigurator);
            dlg.UserType(CAccessLevelDlg::kIdPassword, u"2222");
            dlg.UserClick(CAccessLevelDlg::kIdApply);
        });
        window.Action(FrameCmd::kConnect)->trigger();
        ASSERT_TRUE(frame.IsConnected()) << Log();
    }

    CMainFrameWindow window{frame, nullptr, nullptr};
};

} // namespace

TEST_F(SpecialGroupWindowThreads, TheMatrixPageAndTheEditCommandsReachTheSpecialGroups)
{
    StartRelay("station-large.json");
    ConnectWindow();
    if (HasFatalFailure())
        return;
    CParamView& paramView = *window.ParamView();

    // The type-4 page shown, read by the worker as it is shown, then drawn.
    auto* matrix = dynamic_cast<COutputMatrixGroup*>(document.Device().FindGroupByType(kGroupTypeOutputMatrix));
    ASSERT_NE(matrix, nullptr);
    document.SetCurrentGroup(matrix->GetIndex());
    window.RepaintParamView();
    ASSERT_TRUE(RunWindow(15000, [&] {
        paramView.viewport()->update();
        return !matrix->IsNotYetRead() && !matrix->ColumnPositions().empty() && matrix->GetLastDrawnRow() > 2;
    }, false));

    // A click on the first relay's cell of the first row on the page that has none there.
    const std::optional<int32_t> firstRelay = matrix->ColumnPositions()[0];
    ASSERT_TRUE(firstRelay.has_value());
    CParameter* row = nullptr;
    for (CParameter* visible : matrix->VisibleRows()) {
        if (RowCentre(*matrix, *visible) != 0 && (visible->GetValueInt(1) & 1) == 0) {
            row = visible;
            break;
        }
    }
    ASSERT_NE(row, nullptr);
    document.SetModifiedFlag(false);
    const QPoint cell(*firstRelay - paramView.horizontalScrollBar()->value(),
                      RowCentre(*matrix, *row) - paramView.verticalScrollBar()->value());
    QTest::mouseClick(paramView.viewport(), Qt::LeftButton, {}, cell);
    EXPECT_EQ(row->GetValueInt(1) & 1, 1) << row->GetName();
    EXPECT_TRUE(IsMarkedChanged(*row));
    EXPECT_TRUE(document.IsModified());

    // The used-signals filter is kept in documents: switching it marks the document.
    document.SetModifiedFlag(false);
    window.Action(FrameCmd::kShowUsedSignals)->trigger();
    EXPECT_TRUE(document.Device().GetShowOnlyUsedSg());
    EXPECT_TRUE(window.Action(FrameCmd::kShowUsedSignals)->isChecked());
    EXPECT_TRUE(document.IsModified());
    window.Action(FrameCmd::kShowUsedSignals)->trigger();
    EXPECT_FALSE(document.Device().GetShowOnlyUsedSg());

    // Printed: the sheets the matrix counts, the rows with a connection on them.
    const QString pdf = temp.File("matrix.pdf");
    window.Printing().SetPrintDialog([&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    });
    PageViewState printView;
    const int sheets = matrix->GetPrintPageCount(printView);
    ASSERT_TRUE(frame.OnCommand(FrameCmd::kFilePrint));
    const QString info = RunPdfTool("pdfinfo", {pdf});
    const QRegularExpressionMatch pages = QRegularExpression("Pages:\\s+(\\d+)").match(info);
    ASSERT_TRUE(pages.hasMatch()) << info.toStdString();
    EXPECT_EQ(pages.captured(1).toInt(), sheets);
    EXPECT_TRUE(RunPdfTool("pdftotext", {pdf, "-"}).contains(QString::fromStdString(row->GetDescription())));

    // Clear Matrix Connections: every writable row loses its connections, waiting for the write.
    window.UpdateCommands();
    ASSERT_TRUE(window.Action(FrameCmd::kClearMatrix)->isEnabled());
    document.SetModifiedFlag(false);
    window.Action(FrameCmd::kClearMatrix)->trigger();
    int rows = 0;
    for (const auto& item : matrix->Items()) {
        if (!item->GetName().starts_with(COutputMatrixGroup::kRowPrefix))
            continue;
        SCOPED_TRACE(item->GetName());
        ++rows;
        for (int element = 0; element < 4; ++element)
            EXPECT_EQ(item->GetValueInt(element), 0);
        EXPECT_TRUE(IsMarkedChanged(*item));
    }
    EXPECT_EQ(rows, 60);
    EXPECT_TRUE(document.IsModified());

    // Clear Eventbuffer: enabled once the event log holds events, then the list is empty; the
    // relay's queue is left as it is.
    auto* events = dynamic_cast<CEventLogGroup*>(document.Device().FindGroupByType(kGroupTypeEventLog));
    ASSERT_NE(events, nullptr);
    window.UpdateCommands();
    document.SetCurrentGroup(events->GetIndex());
    window.RepaintParamView();
    ASSERT_TRUE(RunWindow(15000, [&] { return !events->IsEmpty(); }, false));
    window.UpdateCommands();
    ASSERT_TRUE(window.Action(FrameCmd::kClearEventBuffer)->isEnabled());
    window.Action(FrameCmd::kClearEventBuffer)->trigger();
    EXPECT_TRUE(events->IsEmpty());
    window.UpdateCommands();
    EXPECT_FALSE(window.Action(FrameCmd::kClearEventBuffer)->isEnabled());

    window.Action(FrameCmd::kDisconnect)->trigger();
    EXPECT_FALSE(frame.IsConnected());
}
