// The main window connected to the large simulated relay, its special groups used as a user does:
// Show Output Matrix from the menu, a click on a cell of the matrix page, the used-signals filter,
// the matrix page printed to a PDF, Clear Matrix Connections, and Clear Eventbuffer once the
// event log holds events.

#include "app/application/FrameFeatures.h"
#include "app/application/ProgramGroupTypes.h"
#include "app/document/Morvex3Doc.h"
#include "app/frame/FrameCommands.h"
#include "app/frame/MainFrame.h"
#include "app/frame/ui/MainFrameWindow.h"
#include "app/printing/ui/GroupPrintWindow.h"
#include "app/view/ui/ParamView.h"
#include "comm/AccessState.h"
#include "comm/CommSettings.h"
#include "common/ProgramContext.h"
#include "groups/EventLogGroup.h"
#include "groups/OutputMatrixGroup.h"
#include "model/Device.h"
#include "model/GroupTypeRegistry.h"
#include "platform/Clock.h"
#include "platform/Profile.h"
#include "platform/ProgramFiles.h"
#include "platform/Pump.h"
#include "shell/AccessLevelDlg.h"
#include "shell/ComThreadMailbox.h"
#include "shell/CommEvents.h"

#include "FakeDialogHost.h"
#include "FakeHost.h"
#include "FreshModelState.h"
#include "PdfTool.h"
#include "RelayOnLine.h"
#include "Simulator.h"
#include "TempFolder.h"

#include <QAction>
#include <QApplication>
#include <QPrinter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace FrameCmd;

bool PumpUntil(const std::function<bool()>& done, uint32_t ms = 15000)
{
    const uint32_t start = platform::TickCount();
    while (!done() && !platform::TicksElapsed(start, ms))
        platform::PumpFor(20);
    return done();
}

bool IsMarkedChanged(const CParameter& row)
{
    return row.TestWriteFlags(kWriteChanged) && !row.TestReadFlags(kReadSynchronised);
}

class SpecialGroupWindowThreads : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::CProgramFiles::SetUserDataFolder(temp.File("user"));
        profile = platform::CProfile::FromFile(temp.File("profile.ini"));
        platform::CProfile::SetCurrent(profile.get());
        ProgramContext context;
        context.programName = "Zoltcfg";
        ProgramContext::SetCurrent(context);
        freshState.Renew();
        CAccessState::Current().SetConfiguratorPassword("2222");
        shell::Mailbox().Reset();
        shell::CCommEvents::Current().ResetAll();
        RegisterProgramGroupTypes();
        platform::InstallPumpHook([] { QCoreApplication::processEvents(); });
    }
    void TearDown() override
    {
        platform::RemovePumpHook();
        CGroupTypeRegistry::Instance().Clear();
        platform::CProfile::SetCurrent(nullptr);
        platform::CProgramFiles::SetUserDataFolder({});
        ProgramContext::SetCurrent({});
    }

    // Connects the window through its Connect command at the configurator's level.
    void Connect(CMainFrame& frame, CMainFrameWindow& window, const sim::CSimulator& relay)
    {
        CCommSettings::Values v = frame.CommSettings().Settings();
        v.port = "Network";
        v.netAddr = "127.0.0.1";
        v.netPort = QString::number(relay.TcpPort());
        frame.CommSettings().SetValues(v);
        window.resize(1400, 900);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.UpdateCommands();
        dialogs.Expect<CAccessLevelDlg>([](CAccessLevelDlg& dlg) {
            dlg.UserClick(CAccessLevelDlg::kIdConfigurator);
            dlg.UserType(CAccessLevelDlg::kIdPassword, u"2222");
            dlg.UserClick(CAccessLevelDlg::kIdApply);
        });
        window.Action(kConnect)->trigger();
        ASSERT_TRUE(frame.IsConnected());
    }

    TempFolder temp;
    std::unique_ptr<platform::CProfile> profile;
    FreshModelState freshState;
    ScopedFakeHost host;
    ScopedFakeDialogHost dialogs;
};

TEST_F(SpecialGroupWindowThreads, TheMatrixPageAndTheEditCommandsReachTheSpecialGroups)
{
    std::optional<sim::CSimDevice> device = ShippedRelayDevice("station-large.json");
    ASSERT_TRUE(device.has_value());
    const std::unique_ptr<sim::CSimulator> relay = StartRelayOnTcp(std::move(*device));
    ASSERT_NE(relay, nullptr);
    CMorvex3Doc document;
    CMainFrame frame(document);
    CFrameFeatures features(frame);
    CMainFrameWindow window(frame, nullptr, nullptr);
    Connect(frame, window, *relay);
    if (HasFatalFailure())
        return;
    CParamView& view = *window.ParamView();

    // Show Output Matrix: the type-4 page, read by the worker as it is shown, then drawn.
    window.Action(kShowOutputMatrix)->trigger();
    auto* matrix = dynamic_cast<COutputMatrixGroup*>(frame.GetCurrentGroup());
    ASSERT_NE(matrix, nullptr);
    ASSERT_EQ(matrix->GetGroupType(), COutputMatrixGroup::kMatrixType);
    ASSERT_TRUE(PumpUntil([&] {
        view.viewport()->update();
        return !matrix->IsNotYetRead() && !matrix->ColumnPositions().empty() && matrix->GetLastDrawnRow() > 2;
    }));

    // A click on the first relay's cell of the first row on the page that has none there.
    const std::optional<int32_t> firstRelay = matrix->ColumnPositions()[0];
    ASSERT_TRUE(firstRelay.has_value());
    CParameter* row = nullptr;
    for (CParameter* visible : matrix->VisibleRows()) {
        if (matrix->GetRowTop(visible->GetIndex()) != 0 && (visible->GetValueInt(1) & 1) == 0) {
            row = visible;
            break;
        }
    }
    ASSERT_NE(row, nullptr);
    document.SetModifiedFlag(false);
    const QPoint cell(*firstRelay - view.horizontalScrollBar()->value(),
                      matrix->GetRowTop(row->GetIndex()) - view.verticalScrollBar()->value());
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, cell);
    EXPECT_EQ(row->GetValueInt(1) & 1, 1) << row->GetName();
    EXPECT_TRUE(IsMarkedChanged(*row));
    EXPECT_TRUE(document.IsModified());

    // The used-signals filter is kept in documents: switching it marks the document.
    document.SetModifiedFlag(false);
    window.Action(kShowUsedSignals)->trigger();
    EXPECT_TRUE(document.Device().GetShowOnlyUsedSg());
    EXPECT_TRUE(window.Action(kShowUsedSignals)->isChecked());
    EXPECT_TRUE(document.IsModified());
    window.Action(kShowUsedSignals)->trigger();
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
    ASSERT_TRUE(frame.OnCommand(kFilePrint));
    const QString info = RunPdfTool("pdfinfo", {pdf});
    const QRegularExpressionMatch pages = QRegularExpression("Pages:\\s+(\\d+)").match(info);
    ASSERT_TRUE(pages.hasMatch()) << info.toStdString();
    EXPECT_EQ(pages.captured(1).toInt(), sheets);
    EXPECT_TRUE(RunPdfTool("pdftotext", {pdf, "-"}).contains(QString::fromStdString(row->GetDescription())));

    // Clear Matrix Connections: every writable row loses its connections, waiting for the write.
    window.UpdateCommands();
    ASSERT_TRUE(window.Action(kClearMatrix)->isEnabled());
    document.SetModifiedFlag(false);
    window.Action(kClearMatrix)->trigger();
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
    ASSERT_TRUE(PumpUntil([&] { return !events->IsEmpty(); }));
    window.UpdateCommands();
    ASSERT_TRUE(window.Action(kClearEventBuffer)->isEnabled());
    window.Action(kClearEventBuffer)->trigger();
    EXPECT_TRUE(events->IsEmpty());
    window.UpdateCommands();
    EXPECT_FALSE(window.Action(kClearEventBuffer)->isEnabled());

    window.Action(kDisconnect)->trigger();
    EXPECT_FALSE(frame.IsConnected());
}

} // namespace
