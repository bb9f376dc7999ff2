// The main window connected to the large simulated relay, its special groups used as a user does:
// Show Output Matrix from the menu, a click on a cell of the matrix page, the used-signals filter,
// the matrix page printed to a PDF, Clear Matrix Connections, and Clear Eventbuffer once the
// event log holds events; and a click on the matrix grid of a plain page.

#include "app/frame/ui/MainFrameWindow.h"
#include "app/printing/ui/GroupPrintWindow.h"
#include "app/view/ui/ParamView.h"
#include "groups/EventLogGroup.h"
#include "groups/MatrixGrid.h"
#include "groups/OutputMatrixGroup.h"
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

using namespace FrameCmd;

bool IsMarkedChanged(const CParameter& row)
{
    return row.TestWriteFlags(kWriteChanged) && !row.TestReadFlags(kReadSynchronised);
}

class SpecialGroupWindowThreads : public DeviceFrameTest {
protected:
    bool StartsRelayInSetUp() const override { return false; }
    void TearDown() override
    {
        DeviceFrameTest::TearDown();
        frame.SetView(&view);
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
        window.Action(kConnect)->trigger();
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

    // Show Output Matrix: the type-4 page, read by the worker as it is shown, then drawn.
    window.Action(kShowOutputMatrix)->trigger();
    auto* matrix = dynamic_cast<COutputMatrixGroup*>(frame.GetCurrentGroup());
    ASSERT_NE(matrix, nullptr);
    ASSERT_EQ(matrix->GetGroupType(), COutputMatrixGroup::kMatrixType);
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
    ASSERT_TRUE(RunWindow(15000, [&] { return !events->IsEmpty(); }, false));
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

namespace {

// A relay with a page of an input matrix: the grid of marker 33 over two columns (In 1 is bit 3 of
// element 0, In 2 bit 0 of element 1) and the two rows after marker 37.
constexpr const char* kGridRelay = R"({
  "identity": ["ZOLT 830 Bay relay", "Firmware V8.0.1"],
  "prompt": "plain",
  "items": [
    {"name": "DeviceName", "description": "Name of the relay", "access": "R CoW", "range": "STRING", "length": 20, "values": ["Grid bay"]},
    {"name": "DeviceType", "description": "Type of the relay", "access": "R", "range": "STRING", "length": 16, "values": ["ZOLT 830"]},
    {"name": "SerNo", "description": "Serial number", "access": "R", "range": "STRING", "length": 16, "values": ["830-0001"]},
    {"name": "ColIn1", "description": "In 1", "access": "R", "range": "RANGE 0 15", "length": 3, "values": ["0", "0", "3"]},
    {"name": "ColIn2", "description": "In 2", "access": "R", "range": "RANGE 0 15", "length": 3, "values": ["0", "1", "0"]},
    {"name": "OutA", "description": "Output A", "access": "R CoW", "range": "RANGE 0 65535", "length": 2, "values": ["8", "0"]},
    {"name": "OutB", "description": "Output B", "access": "R CoW", "range": "RANGE 0 65535", "length": 2, "values": ["0", "1"]}
  ],
  "groups": [
    {"name": "Ident", "title": "Identification", "type": 0, "folder": 0, "items": ["DeviceName", "DeviceType", "SerNo"]},
    {"name": "InMatrix", "title": "Input matrix", "type": 0, "folder": 4,
     "items": ["33", "ColIn1", "ColIn2", "37", "OutA", "OutB", "255"]}
  ]
})";

bool Drawn(const CMatrixGrid& grid)
{
    for (int y = 0; y < 2000; ++y) {
        if (grid.RowFromPoint(y).has_value())
            return true;
    }
    return false;
}

} // namespace

TEST_F(SpecialGroupWindowThreads, AClickOnTheMatrixGridOfAPageTogglesItsBit)
{
    StartRelayJson(kGridRelay);
    ConnectWindow();
    if (HasFatalFailure())
        return;
    CParamView& paramView = *window.ParamView();
    CParamGroup* page = document.Device().FindGroup("InMatrix");
    ASSERT_NE(page, nullptr);
    document.SetCurrentGroup(page->GetIndex());
    window.RepaintParamView();
    CParameter* marker = nullptr;
    CMatrixGrid* grid = nullptr;
    // Read by the worker as it is shown, then drawn with its grid.
    ASSERT_TRUE(RunWindow(15000, [&] {
        paramView.viewport()->update();
        marker = page->FindParam("33");
        grid = marker != nullptr ? dynamic_cast<CMatrixGrid*>(marker->GetDisplayItem()) : nullptr;
        // Drawn: the grid's hit test finds its rows.
        return grid != nullptr && grid->Rows().size() == 2 && Drawn(*grid);
    }, false));
    // The cell of Output B under In 2: found through the grid's own hit test of the last drawing.
    std::optional<QPoint> cell;
    for (int y = 0; y < paramView.viewport()->height() && !cell; ++y) {
        if (grid->RowFromPoint(y + paramView.verticalScrollBar()->value()) != 1)
            continue;
        for (int x = 180; x < paramView.viewport()->width() && !cell; ++x) {
            if (grid->ColumnFromPoint(x + paramView.horizontalScrollBar()->value()) == 1)
                cell = QPoint(x + 3, y + 3);
        }
    }
    ASSERT_TRUE(cell.has_value());
    CParameter& outB = *page->FindParam("OutB");
    ASSERT_EQ(outB.GetValueInt(1), 1);
    QTest::mouseClick(paramView.viewport(), Qt::LeftButton, {}, *cell);
    EXPECT_EQ(outB.GetValueInt(1), 0);
    EXPECT_TRUE(outB.TestWriteFlags(kWriteChanged));
    EXPECT_EQ(page->FindParam("OutA")->GetValueInt(0), 8);

    window.Action(kDisconnect)->trigger();
}
