// The record selection: the relay's list, the dialog's rows and the position the read asks for.

#include "RecordRelayTestSupport.h"

#include "model/Device.h"
#include "model/ParamGroup.h"
#include "records/ui/SelectRecordDlg.h"

#include "ModalWindowScript.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>

#include <functional>

namespace {

// The tests follow a record from the relay's list text to the line shown, the row picked and the
// position then used to read the record. The dialog runs modally, so what the user does is handed
// to WhenShown before SelectRecord is called, and this helper copies the rows while the dialog is
// still open. One test checks the taking of lines alone, one goes through to a real read, and one
// checks that choosing nothing gives -1.
std::vector<QString> Rows(const QListWidget& list)
{
    std::vector<QString> rows;
    for (int i = 0; i < list.count(); ++i)
        rows.push_back(list.item(i)->text());
    return rows;
}

std::u16string Line(std::size_t length, char16_t c = u'x')
{
    return std::u16string(length, c);
}

TEST(SelectRecordDlg, TakesTheListLinesTheWayTheListAllows)
{
    CSelectRecordDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), "Select Disturbance Record");
    EXPECT_EQ(dlg.property("templateId").toInt(), 264);
    EXPECT_EQ(dlg.List()->property("controlId").toInt(), 1184);
    EXPECT_EQ(dlg.Button(CSelectRecordDlg::kOkId)->property("controlId").toInt(), 1);
    EXPECT_EQ(dlg.Button(CSelectRecordDlg::kCancelId)->property("controlId").toInt(), 2);

    std::u16string many;
    // Fifty good lines, two more than the dialog takes.
    for (int i = 0; i < 50; ++i)
        many += Line(23) + u"\r\n";
    // A line must have 23 to 256 characters. The first one outside that range ends the taking, so
    // good lines after it are lost too: 30, 22, 30 gives 1, and 257, 30 gives 0.
    struct Case {
        const char* what;
        std::u16string list;
        std::size_t taken;
    } const cases[] = {
        {"none", u"", 0},
        {"23 and 256 characters", Line(23) + u"\r\n" + Line(256), 2},
        {"a line of 22 ends the taking", Line(30) + u"\r\n" + Line(22) + u"\r\n" + Line(30), 1},
        {"a line of 257 ends the taking", Line(257) + u"\r\n" + Line(30), 0},
        {"at most 48", many, 48},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CSelectRecordDlg::TakeLines(c.list).size(), c.taken) << c.what;
    // Without a line taken the dialog is not shown.
    EXPECT_EQ(dlg.SelectRecord(Line(10)), -1);
}

// The relay lists its records newest first; the dialog shows the last line on top as 01, and the
// row chosen is the position read: position 0 is the oldest record.
class SelectRecordThreads : public RecordRelayTest {};

TEST_F(SelectRecordThreads, TheRowChosenIsTheRecordRead)
{
    Start(RelayLine::Tcp);
    CDevice device;
    auto group = std::make_unique<CParamGroup>();
    group->SetName("Recorder");
    // The device owns the group from here on; the returned pointer is only borrowed.
    CParamGroup* read = device.AddGroup(std::move(group));
    // The device starts out empty, so the group must be read from the relay before the recorder
    // items can be found in it.
    ASSERT_EQ(read->ReadInfo(&tcp, &dlg, false), 1);
    ASSERT_TRUE(read->ReadParamInfos(&tcp, &dlg));
    device.FindRecorderItems();
    ASSERT_EQ(device.GetRecordInfoItem(), "DrInfo");
    ASSERT_EQ(device.GetRecordDataItem(), "DrData");
    std::u16string list;
    ASSERT_EQ(device.ReadRecordList(&tcp, &list), 3);

    const std::vector<std::string> lines = relay->WithDevice([](sim::CSimDevice& d) { return d.recorder.ListLines(); });
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE("row " + std::to_string(row));
        std::vector<QString> shown;
        // Registered first, because SelectRecord returns only when the dialog closes. The rows are
        // copied before the click on OK, while the list still exists.
        WhenShown<CSelectRecordDlg>([&](CSelectRecordDlg& d) {
            shown = Rows(*d.List());
            d.List()->setCurrentRow(row);
            d.Button(CSelectRecordDlg::kOkId)->click();
        });
        CSelectRecordDlg select;
        const int position = select.SelectRecord(list);
        ASSERT_EQ(shown.size(), 3u);
        // The top row is the relay's last list line, the oldest record.
        EXPECT_EQ(shown[0], "01: " + QString::fromStdString(lines[2]));
        EXPECT_EQ(shown[2], "03: " + QString::fromStdString(lines[0]));
        EXPECT_EQ(position, row);

        // The transcript grows over all three rounds, so the count taken here points at the first
        // command of this round's read.
        const size_t before = relay->Transcript().Commands().size();
        ASSERT_TRUE(recorder.ReadFromDevice(tcp, &dlg, device.GetRecordInfoItem(), device.GetRecordDataItem(), position))
            << ::testing::PrintToString(Log());
        const std::vector<std::string> commands = relay->Transcript().Commands();
        ASSERT_GT(commands.size(), before);
        EXPECT_EQ(commands[before], "g DrInfo[" + std::to_string(row) + "]");
        ExpectSameRecord(*recorder.Record(), Stored(position));
        // The row showed the record that was read.
        EXPECT_TRUE(shown[static_cast<size_t>(row)].contains(QString::fromStdString(Stored(position).trigTime)));
    }
}

TEST_F(SelectRecordThreads, CancelOrNoSelectionChoosesNothing)
{
    // Two lines made up here are enough, so this test starts no relay.
    const std::u16string list = Line(30) + u"\r\n" + Line(30);
    struct Case {
        const char* what;
        std::function<void(CSelectRecordDlg&)> act;
    } const cases[] = {
        {"Cancel", [](CSelectRecordDlg& d) {
             // A row is selected before Cancel, so the -1 comes from the button and not from an
             // empty selection.
             d.List()->setCurrentRow(1);
             d.Button(CSelectRecordDlg::kCancelId)->click();
         }},
        {"OK without a selection", [](CSelectRecordDlg& d) { d.Button(CSelectRecordDlg::kOkId)->click(); }},
    };
    for (const Case& c : cases) {
        WhenShown<CSelectRecordDlg>(c.act);
        CSelectRecordDlg select;
        EXPECT_EQ(select.SelectRecord(list), -1) << c.what;
    }
}

} // namespace
