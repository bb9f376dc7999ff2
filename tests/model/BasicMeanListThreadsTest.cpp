// The basic measurement list against the relay simulator: read at connect, polled with the
// relay's nominal values, drawn beside a page, left as it was by a busy port or a failed read,
// and polled by a worker thread while the user-interface thread draws it.

#include "GroupTestSupport.h"
#include "PageFixtures.h"

#include "GoldenCalls.h"

#include "model/Device.h"
#include "platform/SingleLock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

int Count(const std::vector<std::string>& commands, const std::string& command)
{
    return static_cast<int>(std::count(commands.begin(), commands.end(), command));
}

// The value texts of the rows drawn, by row name.
std::map<std::string, std::string> DrawnValues(const platform::CRecordingCanvas& dc)
{
    std::map<std::string, std::string> values;
    std::string name;
    const auto quoted = [](const std::string& call) {
        return call.substr(call.find('"') + 1, call.rfind('"') - call.find('"') - 1);
    };
    for (const std::string& call : dc.Calls()) {
        if (call.starts_with("TextOut 505 "))
            name = quoted(call);
        else if (call.starts_with("DrawText 505 "))
            values[name] = quoted(call);
    }
    return values;
}

class BasicMeanListThreads : public GroupTest {
protected:
    // The element of "BasicMeanList" that holds the row of IL1; IL2 and IL3 follow it.
    static constexpr std::size_t kCurrentRows = 7;
};

} // namespace

TEST_F(BasicMeanListThreads, PolledWithTheNominalValuesAndDrawnBesideEveryPage)
{
    StartRelayFile("feeder-meas.json");
    CDevice device;
    CBasicMeanList& list = device.GetBasicMeanList();
    EXPECT_EQ(list.Poll(port), 0) << "not polled before the connect found the list";
    ASSERT_EQ(list.Read(port, &dlg), 1);
    ASSERT_EQ(list.Poll(port), 1);
    const CBasicMeanList::Nominals n = list.GetNominals();
    EXPECT_FLOAT_EQ(n.current, 200);
    EXPECT_FLOAT_EQ(n.voltage, 11000);
    EXPECT_FLOAT_EQ(n.power, 200 * 11000 * 1.73f * 0.001f);
    EXPECT_FLOAT_EQ(n.currentMax, 250);
    EXPECT_FLOAT_EQ(n.voltageMax, 13750);
    // The nominal values are read once; later polls read the list alone.
    ASSERT_EQ(list.Poll(port), 1);
    const std::vector<std::string> commands = Commands();
    EXPECT_EQ(Count(commands, "g BasicMeanList"), 3);
    EXPECT_EQ(Count(commands, "? ApplOption"), 1);
    EXPECT_EQ(Count(commands, "g CTprimary"), 1);
    EXPECT_EQ(Count(commands, "g VTprimary"), 1);
    EXPECT_EQ(Count(commands, "g Imot"), 0);

    platform::CRecordingCanvas dc;
    ASSERT_TRUE(list.Draw(dc, 500, 0));
    EXPECT_TRUE(MatchesGolden(dc.Text(), "meas-list.txt"));

    // Beside a page: at the right of the visible area, or right of the page when that is wider;
    // the page grows by its width. Not on paper.
    auto group = MakeGroup("Prot", "Protection");
    AddRow(*group, "Iset", "Pick-up", "1.20", "xIn");
    CParamGroup& page = *device.AddGroup(std::move(group));
    struct Case {
        int scrollX, clientRight, x;
    };
    for (const Case& c : {Case{0, 600, 486}, Case{100, 1000, 920}}) {
        SCOPED_TRACE(c.x);
        PageViewState view;
        view.scroll.x = c.scrollX;
        view.client.right = c.clientRight;
        const std::string calls = RecordPage(page, view);
        EXPECT_TRUE(HasCall(calls, "TextOut " + std::to_string(c.x + 5) + " 0 \"f\"")) << calls;
        EXPECT_EQ(view.pageWidth, 470 + 200 + 50);
    }
    PageViewState printing;
    printing.printing = true;
    EXPECT_EQ(RecordPage(page, printing).find("\"IL1\""), std::string::npos);
}

TEST_F(BasicMeanListThreads, ABusyPortOrAFailedReadKeepsTheTable)
{
    StartRelayFile("feeder-meas.json");
    relay->SetValue("ApplOption", 0, "Motor");
    CBasicMeanList list;
    ASSERT_EQ(list.Read(port, &dlg), 1);
    ASSERT_EQ(list.Poll(port), 1);
    EXPECT_FLOAT_EQ(list.GetNominals().current, 150) << "a motor's rated current";
    const std::shared_ptr<const CBasicMeanList::Table> first = list.Snapshot();

    // The port busy: no command, the poll is simply skipped.
    const std::size_t sent = Commands().size();
    {
        platform::CSingleLock lock(&port.PortLock());
        ASSERT_TRUE(lock.Lock(0));
        EXPECT_EQ(list.Poll(port), 1);
    }
    EXPECT_EQ(Commands().size(), sent);
    EXPECT_EQ(list.Snapshot(), first);

    // A list the relay cuts to nine lines is refused; the table drawn stays.
    for (std::size_t e = 9; e < 15; ++e)
        ASSERT_TRUE(relay->SetValue("BasicMeanList", e, ""));
    EXPECT_EQ(list.Poll(port), 0);
    EXPECT_EQ(list.Snapshot(), first);
    EXPECT_EQ(Count(Commands(), "g BasicMeanList"), 3);
}

TEST_F(BasicMeanListThreads, AWorkerPollsWhileTheViewDraws)
{
    StartRelayFile("feeder-meas.json");
    CBasicMeanList list;
    ASSERT_EQ(list.Read(port, &dlg), 1);
    constexpr int kPolls = 25;
    std::atomic<int> polled{0};
    // The worker: each poll finds the three phase currents at a new value, all alike.
    std::thread worker([&] {
        for (int k = 1; k <= kPolls; ++k) {
            const std::string value = std::to_string(k) + ".0";
            for (std::size_t phase = 0; phase < 3; ++phase)
                relay->SetValue("BasicMeanList", kCurrentRows + phase,
                                "IL" + std::to_string(phase + 1) + ";" + value + ";A");
            EXPECT_EQ(list.Poll(port), 1);
            polled.store(k);
        }
    });
    // The view draws all the while, and every drawing shows one whole reply.
    int drawings = 0;
    while (polled.load() < kPolls) {
        platform::CRecordingCanvas dc;
        if (!list.Draw(dc, 500, 0))
            continue;
        ++drawings;
        const std::map<std::string, std::string> values = DrawnValues(dc);
        ASSERT_EQ(values.count("IL1"), 1u) << dc.Text();
        EXPECT_EQ(values.at("IL1"), values.at("IL2"));
        EXPECT_EQ(values.at("IL1"), values.at("IL3"));
    }
    worker.join();
    EXPECT_GT(drawings, 0);
    platform::CRecordingCanvas dc;
    ASSERT_TRUE(list.Draw(dc, 500, 0));
    EXPECT_EQ(DrawnValues(dc).at("IL3"), std::to_string(kPolls) + ".0");
}
