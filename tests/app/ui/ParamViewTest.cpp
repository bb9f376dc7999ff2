// The parameter view as a window: a model read from the relay simulator shown, scrolled by the
// wheel, the bars and a right-button drag, and clicked into with simulated input; the input a
// page kind takes; the keys; and a group printed into a PDF file, read back with the PDF tools.

#include "app/view/ui/ParamView.h"

#include "../../model/GroupTestSupport.h"
#include "../../model/PageFixtures.h"
#include "../ViewDocument.h"

#include "FakeHost.h"
#include "PdfTool.h"
#include "TempFolder.h"
#include "groups/FrameOnlyGroup.h"
#include "model/DevicePageHeader.h"

#include <QApplication>
#include <QPrinter>
#include <QProcess>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

struct EditRequest {
    CParameter* item = nullptr;
    int element = -1, right = 0, top = 0;
};

// Records what the view asks for.
struct ViewRequests {
    explicit ViewRequests(CParamView& view)
    {
        QObject::connect(&view, &CParamView::editRequested, [this](CParameter* item, int element, int right, int top) {
            edits.push_back({item, element, right, top});
        });
        QObject::connect(&view, &CParamView::manualRequested, [this](CParameter* item) { manuals.push_back(item); });
        QObject::connect(&view, &CParamView::helpContextRequested, [this](int context) { help.push_back(context); });
    }
    std::vector<EditRequest> edits;
    std::vector<CParameter*> manuals;
    std::vector<int> help;
};

void Show(CParamView& view, int width, int height)
{
    view.resize(width, height);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.viewport()->repaint();
    QApplication::processEvents();
}

void Wheel(CParamView& view, int delta)
{
    const QPointF at(100, 100);
    QWheelEvent event(at, view.viewport()->mapToGlobal(at), {}, {0, delta}, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.viewport(), &event);
}

void RightDrag(CParamView& view, QPoint from, QPoint to)
{
    QTest::mousePress(view.viewport(), Qt::RightButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), view.viewport()->mapToGlobal(QPointF(to)), Qt::NoButton,
                     Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &move);
    QTest::mouseRelease(view.viewport(), Qt::RightButton, {}, to);
}

// Dark pixels of the picture on screen in a rectangle of the viewport.
int InkIn(CParamView& view, const QRect& area)
{
    const QImage shot = view.viewport()->grab().toImage();
    int ink = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (qGray(shot.pixel(x, y)) < 100)
                ++ink;
        }
    }
    return ink;
}

class ParamViewThreads : public GroupTest {};

} // namespace

TEST_F(ParamViewThreads, ShowsAModelReadFromTheRelayScrollsAndOpensEditorsByClick)
{
    StartRelayFile("feeder-815.json");
    CTestViewDocument document;
    auto prot = Group("Prot");
    ASSERT_EQ(prot->ReadItemTable(&port, &dlg, true), 1);
    document.device.AddGroup(std::move(prot));
    auto control = Group("Control");
    ASSERT_EQ(control->ReadInfo(&port, &dlg, false), 1);
    ASSERT_TRUE(control->ReadParamInfos(&port, &dlg));
    CParamGroup* shown = document.device.AddGroup(std::move(control));
    document.current = 1;

    CParamView view;
    ViewRequests requests(view);
    view.SetDocument(&document);
    Show(view, 560, 200);
    // Seven rows (the markers take none; the dead times two): the page is 250 high, taller than
    // the window, and its texts are on the screen.
    EXPECT_EQ(view.Core().View().pageHeight, 250);
    EXPECT_EQ(view.Core().View().pageWidth, 520);
    EXPECT_GT(view.verticalScrollBar()->maximum(), 0);
    EXPECT_GT(InkIn(view, {20, 62, 100, 16}), 20) << "the description of the first row";
    const int top = view.Core().View().client.bottom;
    ASSERT_GT(top, 100);

    // A click on the value of "Reclosing shots" (row 3, page y 120) opens its editor there; both
    // values below are made writable in place, as at a level that may change them.
    for (const char* name : {"ArShots", "ArTime"})
        shown->FindParam(name)->SetWriteFlags(kWriteWritable | kWriteInPlace);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, {300, 130});
    ASSERT_EQ(requests.edits.size(), 1u);
    EXPECT_EQ(requests.edits[0].item->GetName(), "ArShots");
    EXPECT_EQ(requests.edits[0].element, 0);
    EXPECT_EQ(requests.edits[0].right, 420);
    EXPECT_EQ(requests.edits[0].top, 115);
    EXPECT_TRUE(view.IsBusy());
    EXPECT_GE(document.touched, 1);

    // A wheel notch moves the page 60 pixels and ends the editor; the same click then finds the
    // value 60 pixels lower on the page.
    Wheel(view, -120);
    EXPECT_EQ(view.verticalScrollBar()->value(), std::min(60, view.verticalScrollBar()->maximum()));
    EXPECT_FALSE(view.IsEditing());
    EXPECT_FALSE(view.IsBusy());
    const int scrolled = view.verticalScrollBar()->value();
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, {300, 150 - scrolled});
    ASSERT_EQ(requests.edits.size(), 2u);
    EXPECT_EQ(requests.edits[1].item->GetName(), "ArTime");
    EXPECT_EQ(requests.edits[1].top, 135 - scrolled);
    // Its second line is its second element.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, {300, 170 - scrolled});
    ASSERT_EQ(requests.edits.size(), 3u);
    EXPECT_EQ(requests.edits[2].item->GetName(), "ArTime");
    EXPECT_EQ(requests.edits[2].element, 1);

    // The description opens the manual instead; right of the values nothing happens.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, {40, 70 - scrolled});
    ASSERT_EQ(requests.manuals.size(), 1u);
    EXPECT_EQ(requests.manuals[0], shown->GetParam(0));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, {450, 70 - scrolled});
    EXPECT_EQ(requests.edits.size(), 3u);
    EXPECT_EQ(requests.manuals.size(), 1u);

    // A release with only Shift held is left alone, one with Shift and Control is a click.
    view.EndEdit();
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ShiftModifier, {300, 130 - scrolled});
    EXPECT_EQ(requests.edits.size(), 3u);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier, {300, 130 - scrolled});
    EXPECT_EQ(requests.edits.size(), 4u);

    // A drag with the right button moves the page six pixels per pixel down, back to the top.
    view.EndEdit();
    RightDrag(view, {100, 100}, {100, 95});
    EXPECT_EQ(view.verticalScrollBar()->value(), std::max(0, scrolled - 30));
    RightDrag(view, {100, 100}, {100, 40});
    EXPECT_EQ(view.verticalScrollBar()->value(), 0);

    // Another group drawn: the ranges follow its extent.
    document.current = 0;
    view.viewport()->repaint();
    EXPECT_EQ(view.Core().View().pageKind, 0);
    EXPECT_GT(view.Core().View().pageHeight, 250);
}

TEST(ParamView, FrameOnlyPagesTakeNoClicksAndTheKeysGoWhereTheyBelong)
{
    CTestViewDocument document;
    auto frame = std::make_unique<CFrameOnlyGroup>();
    frame->SetName("Frame");
    frame->SetDescription("Control frame");
    AddRow(*frame, "Mode", "Operating mode", "On");
    AddRow(*frame, "ArShots", "Reclosing shots", "2");
    document.device.AddGroup(std::move(frame));
    CParamView view;
    ViewRequests requests(view);
    view.SetDocument(&document);
    std::vector<int> forwarded;
    view.SetGroupListKeys([&](int key) {
        forwarded.push_back(key);
        return true;
    });
    Show(view, 560, 300);
    EXPECT_EQ(view.Core().View().pageKind, 19);
    EXPECT_GT(InkIn(view, {20, 62, 100, 16}), 20);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, {300, 70});
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, {40, 70});
    EXPECT_TRUE(requests.edits.empty());
    EXPECT_TRUE(requests.manuals.empty());
    EXPECT_FALSE(view.IsBusy());

    QTest::keyClick(&view, Qt::Key_F1);
    EXPECT_EQ(requests.help, std::vector<int>{103});
    QTest::keyClick(&view, Qt::Key_Down);
    QTest::keyClick(&view, Qt::Key_Left);
    EXPECT_EQ(forwarded, (std::vector<int>{Qt::Key_Down, Qt::Key_Left}));
    // With an editor open the arrows stay with it.
    document.device.Groups()[0]->GetParam(0)->SetWriteFlags(kWriteInPlace);
    view.BeginEdit(nullptr, document.device.Groups()[0]->GetParam(0), 0, 420, 55, -1);
    QTest::keyClick(&view, Qt::Key_Up);
    EXPECT_EQ(forwarded.size(), 2u);

    // Without a device model the view shows nothing and clicks find nothing.
    view.EndEdit();
    document.hasModel = false;
    view.viewport()->repaint();
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, {300, 70});
    EXPECT_EQ(requests.edits.size(), 1u) << "only the editor opened by hand";
    EXPECT_EQ(InkIn(view, {20, 62, 100, 16}), 0);
}

namespace {

// A host that notes whether the view was inside its paint when a message box was asked for.
class PaintWatchingHost : public FakeHost {
public:
    explicit PaintWatchingHost(const QWidget*& watched) : m_watched(watched) {}
    void ShowSystemMessage(const std::string& text, const std::string& caption, SystemIcon icon) override
    {
        if (m_watched != nullptr && m_watched->testAttribute(Qt::WA_WState_InPaintEvent))
            ++insidePaint;
        FakeHost::ShowSystemMessage(text, caption, icon);
    }
    int insidePaint = 0;

private:
    const QWidget*& m_watched;
};

} // namespace

TEST(ParamView, AMessageMetWhileDrawingIsShownAfterThePaintOnce)
{
    const QWidget* watched = nullptr;
    PaintWatchingHost host(watched);
    IHost::SetCurrent(&host);
    CTestViewDocument document;
    auto group = MakeGroup("Events", "Events");
    AddRow(*group, "EvList", "Event list", ";\r\nT:Text\r\nU:u\r\n" + std::string(122880, 'a'), "", kTypeTextList);
    document.device.AddGroup(std::move(group));
    {
        CParamView view;
        watched = view.viewport();
        view.SetDocument(&document);
        view.resize(400, 300);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        view.viewport()->repaint();
        QApplication::processEvents();
        view.viewport()->repaint();
        QApplication::processEvents();
        const std::vector<FakeHost::Message> messages = host.Messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, "Internal error (120k)");
        EXPECT_EQ(host.insidePaint, 0);
        watched = nullptr;
    }
    IHost::SetCurrent(nullptr);
}

TEST(ParamView, PrintsTheGroupIntoAPdfOnePagePerPrintedPage)
{
    TempFolder folder;
    CTestViewDocument document;
    auto group = MakeGroup("Prot", "Overcurrent protection");
    for (int i = 0; i < 5; ++i)
        AddRow(*group, "I" + std::to_string(i), "Setting number " + std::to_string(i), std::to_string(i * 10), "s",
               i == 2 || i == 4 ? uint32_t{kTypePrintPageBreak} : 0u);
    document.device.AddGroup(std::move(group));
    CParamView view;
    view.SetDocument(&document);
    view.SetCaptionDrawing([](platform::CCanvas& dc) {
        DrawDeviceHeader(dc, {"Feeder K12", "ZOLT 815", "Feeder to the mill", "Bay 12", "Substation North"}, true);
    });
    Show(view, 560, 300);

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = folder.File("group.pdf");
    printer.setOutputFileName(pdf);
    ASSERT_EQ(view.PrintPages(printer), 3);

    const QString info = RunPdfTool("pdfinfo", {pdf});
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+3\\n"))) << info.toStdString();
    const QString text = RunPdfTool("pdftotext", {pdf, "-"});
    const QStringList pages = text.split('\f');
    ASSERT_GE(pages.size(), 3) << text.toStdString();
    const std::vector<std::vector<QString>> expected = {
        {"Setting number 0", "Setting number 1"}, {"Setting number 2", "Setting number 3"}, {"Setting number 4"}};
    for (int p = 0; p < 3; ++p) {
        SCOPED_TRACE(p);
        const QString& page = pages[p];
        EXPECT_TRUE(page.contains("Feeder K12 ZOLT 815")) << page.toStdString();
        EXPECT_TRUE(page.contains("Overcurrent protection")) << page.toStdString();
        for (const QString& line : expected[static_cast<size_t>(p)])
            EXPECT_TRUE(page.contains(line)) << page.toStdString();
        const std::vector<QString>& own = expected[static_cast<size_t>(p)];
        for (int other = 0; other < 5; ++other) {
            const QString name = "Setting number " + QString::number(other);
            if (std::find(own.begin(), own.end(), name) == own.end()) {
                EXPECT_FALSE(page.contains(name)) << page.toStdString();
            }
        }
    }
    EXPECT_FALSE(view.Core().View().printing);
}
