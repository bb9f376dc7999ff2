// The channel list pane: display names, the shown flags its selection sets (and the panel made
// from them), its two messages, the configuration files of a folder of fixtures, and opening one.

#include "records/ui/RecordChannelView.h"

#include "records/Recorder.h"
#include "records/RecorderOptions.h"
#include "records/ui/RecorderView.h"

#include "FakeHost.h"
#include "RecordViewFixtures.h"

#include <QDir>
#include <QListWidget>

namespace {

QStringList Texts(const QListWidget& list)
{
    QStringList texts;
    for (int i = 0; i < list.count(); ++i)
        texts << list.item(i)->text();
    return texts;
}

// Two channels share the name IL2 to show that selection works by name, not by row. Selecting one
// entry marks both channels, and a later entry of that name overrides an earlier one.
TEST(RecordChannelView, ListsDisplayNamesAndMarksEqualNamesTogether)
{
    ScopedFakeHost host;
    TempFolder folder;
    CRecorder recorder;
    ASSERT_TRUE(LoadChannels(recorder, folder.Path(), "r", "S",
                             {{"IL1", true, 1000, "A"}, {"IL2"}, {"IL2"}, {"Trip", false, 1}}));
    CRecordChannelView view;
    view.resize(200, 400);
    view.FillChannelList(&recorder);
    EXPECT_EQ(Texts(*view.ChannelList()), (QStringList{"IL1 (A)", "IL2", "IL2", "Trip"}));
    const CChannelTable& table = recorder.Record()->config.channels;
    EXPECT_EQ(table.Channel(0)->displayName, "IL1 (A)");
    // The two lists share the pane: upper half and lower half.
    EXPECT_EQ(view.ChannelList()->geometry(), QRect(0, 0, 200, 200));
    // One pixel row stays free between the lists: the upper one covers rows 0 to 199 and the lower
    // one 201 to 399.
    EXPECT_EQ(view.FileList()->geometry(), QRect(0, 201, 200, 199));

    // Entries are applied in order, each to every channel of its name: the last "IL2" decides.
    view.ChannelList()->item(2)->setSelected(true);
    // The unselected entry 1 first clears both IL2 channels, then the selected entry 2 sets both.
    EXPECT_TRUE(table.Channel(1)->shown);
    EXPECT_TRUE(table.Channel(2)->shown);
    EXPECT_FALSE(table.Channel(0)->shown);
    view.ChannelList()->item(0)->setSelected(true);
    view.ChannelList()->item(2)->setSelected(false);
    // Now the order works the other way: entry 1 sets both channels and the unselected entry 2
    // clears them again, so IL2 stays hidden although one of its entries is selected.
    view.ChannelList()->item(1)->setSelected(true);
    EXPECT_TRUE(table.Channel(0)->shown);
    EXPECT_FALSE(table.Channel(1)->shown);
    EXPECT_FALSE(table.Channel(2)->shown);

    view.ClearChannelList();
    EXPECT_EQ(view.ChannelList()->count(), 0);
    EXPECT_TRUE(host.Messages().empty());
}

// The list and the chart never meet directly. The list writes the shown flags into the recorder's
// channels, and the chart reads them there when it adds a panel.
TEST(RecordChannelView, TheNextPanelShowsTheSelectedChannelsOrNone)
{
    ScopedFakeHost host;
    TempFolder folder;
    CRecorder recorder;
    CRecorderOptions options;
    ASSERT_TRUE(LoadChannels(recorder, folder.Path(), "r", "S", {{"IL1"}, {"IL2"}, {"Trip", false, 1}}));
    CRecordChannelView list;
    list.FillChannelList(&recorder);
    CRecorderView chart;
    chart.resize(800, 500);
    ASSERT_TRUE(chart.AttachRecord(&recorder, &options));
    // The count before adding is also the index of the panel added next.
    const int panels = chart.UpperStack().GetPanelCount();

    chart.AddDisplay(true);
    ASSERT_EQ(chart.UpperStack().GetPanelCount(), panels + 1);
    // Without a selection a panel is still added, but with no traces in it.
    EXPECT_EQ(TraceNames(*chart.UpperStack().Panel(panels)), std::vector<std::string>{});

    list.ChannelList()->item(0)->setSelected(true);
    list.ChannelList()->item(2)->setSelected(true);
    chart.AddDisplay(false);
    const int lower = chart.LowerStack().GetPanelCount() - 1;
    // Only the two selected channels appear, analog and digital alike, in channel order.
    EXPECT_EQ(TraceNames(*chart.LowerStack().Panel(lower)), (std::vector<std::string>{"IL1", "Trip"}));
}

TEST(RecordChannelView, AHolderWithoutRecordOrChannelsIsAnInitError)
{
    ScopedFakeHost host;
    CRecorder none;
    CRecorder empty;
    // This gives the holder a record that has no channels yet, which has a message of its own,
    // unlike a holder with no record at all.
    empty.NewRecord();
    const struct {
        CRecorder* recorder;
        const char* message;
    } cases[] = {{nullptr, "Memory error!"}, {&none, "Memory error!"}, {&empty, "Memory error (no channels found)!"}};
    CRecordChannelView view;
    for (const auto& c : cases) {
        // Messages pile up in the host over the cases, so each case checks that exactly one was
        // added and looks at the last.
        const std::size_t before = host.Messages().size();
        view.FillChannelList(c.recorder);
        ASSERT_EQ(host.Messages().size(), before + 1) << c.message;
        EXPECT_EQ(host.Messages().back().text, c.message);
        EXPECT_EQ(host.Messages().back().caption, "Record init error");
        EXPECT_EQ(view.ChannelList()->count(), 0);
    }
}

// The folder holds near misses on purpose: a mixed-case extension, a name ending in cfg without
// the dot, and a directory called sub.cfg.
TEST(RecordChannelView, ListsTheConfigurationFilesOfANewFolderOnly)
{
    TempFolder records;
    for (const char* name : {"b.cfg", "A.CFG", "c.Cfg", "notes.txt", "b.dat", "ccfg"})
        WriteFile(records.File(name), "x");
    ASSERT_TRUE(QDir(records.Path()).mkdir("sub.cfg"));
    TempFolder lone;
    WriteFile(lone.File("only.cfg"), "x");

    CRecordChannelView view;
    view.ListRecordFiles(records.Path());
    // Both spellings the open maps, in name order; no other case, no folder, no other file.
    EXPECT_EQ(Texts(*view.FileList()), (QStringList{"A.CFG", "b.cfg"}));

    // The same folder again: the list stays as it was, without the file added since.
    WriteFile(records.File("a.cfg"), "x");
    view.ListRecordFiles(records.Path());
    EXPECT_EQ(Texts(*view.FileList()), (QStringList{"A.CFG", "b.cfg"}));

    // Another folder replaces the list instead of adding to it, and becomes the remembered one.
    view.ListRecordFiles(lone.Path());
    EXPECT_EQ(Texts(*view.FileList()), QStringList{"only.cfg"});
    EXPECT_EQ(view.RememberedFolder(), lone.Path());
    // A folder that cannot be read changes nothing.
    view.ListRecordFiles(lone.File("missing"));
    // List and remembered folder have to stay a pair, because the path to open is put together
    // from both.
    EXPECT_EQ(Texts(*view.FileList()), QStringList{"only.cfg"});
    EXPECT_EQ(view.RememberedFolder(), lone.Path());
}

// The opener is replaced by a recorder of calls, so the files' content does not matter.
TEST(RecordChannelView, AListedFileOpensByTheRememberedFolderAndItsName)
{
    TempFolder records;
    for (const char* name : {"a.cfg", "b.cfg"})
        WriteFile(records.File(name), "x");
    CRecordChannelView view;
    // With an empty list, row 0 is already out of range.
    EXPECT_FALSE(view.OpenListedFile(0)) << "nothing listed, nothing opened";
    view.ListRecordFiles(records.Path());
    QStringList opened;
    bool withProgress = false;
    // The lambda captures locals by reference, so they have to outlive every call the view makes
    // to it.
    view.SetFileOpener([&](const QString& path, CProgressLogDlg* progress) {
        opened << path;
        withProgress = progress != nullptr;
        return true;
    });
    // Selecting the entry is enough to open it; the test makes no call to OpenListedFile for this.
    view.FileList()->item(1)->setSelected(true);
    EXPECT_EQ(opened, QStringList{records.Path() + "/b.cfg"});
    EXPECT_TRUE(withProgress);
    // A row past the end is refused without reaching the opener, so the count stays at 1.
    EXPECT_FALSE(view.OpenListedFile(7));
    EXPECT_EQ(opened.size(), 1);
}

} // namespace
