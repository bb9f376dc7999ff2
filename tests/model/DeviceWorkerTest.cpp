// The model read by two threads at once, as the user-interface thread and the communication
// worker read it on their own ports: item tables and bulk values each in a reply of their own,
// and what the worker has to tell the user going through the host. Run under ThreadSanitizer too.

#include "DeviceTestSupport.h"

#include <atomic>
#include <thread>

namespace {

class DeviceWorkerThreads : public DeviceTest {};

TEST_F(DeviceWorkerThreads, TwoThreadsReadingTablesAndValuesKeepTheirRepliesApart)
{
    StartRelayFile("station-large.json");
    ASSERT_TRUE(OpenTcp());
    const sim::CSimDevice fixture = Fixture();
    CDevice serialModel;
    CDevice networkModel;
    ASSERT_EQ(serialModel.ReadMenu(&port, false, false, nullptr), 1);
    ASSERT_EQ(networkModel.ReadMenu(&tcp, false, false, nullptr), 1);

    // The largest item tables on one line while the other reads the values of other groups.
    const auto readTables = [&](CComPort& line, CDevice& model, const std::vector<std::string>& names, bool tables) {
        for (int round = 0; round < 3; ++round) {
            for (const std::string& name : names) {
                CParamGroup* group = model.FindGroup(name);
                if (group == nullptr || group->ReadValues(&line, nullptr, tables, tables ? 0 : 0x1) != 1)
                    return false;
            }
        }
        return true;
    };
    std::atomic<bool> serialOk{false};
    std::atomic<bool> networkOk{false};
    std::thread worker([&] {
        serialOk = readTables(port, serialModel, {"Inputs", "Alarms", "GooseInputs", "ProgStages"}, true);
    });
    networkOk = readTables(tcp, networkModel, {"VirtualInputs", "Communication", "ProtIL1", "Recorder"}, false);
    worker.join();
    ASSERT_TRUE(serialOk);
    ASSERT_TRUE(networkOk);

    for (CDevice* model : {&serialModel, &networkModel}) {
        for (const char* name : {"Inputs", "Alarms", "GooseInputs", "ProgStages", "VirtualInputs", "Communication",
                                 "ProtIL1", "Recorder"}) {
            const CParamGroup* group = model->FindGroup(name);
            const sim::CSimGroup* expected = nullptr;
            for (const sim::CSimGroup& g : fixture.groups)
                expected = g.name == name ? &g : expected;
            ASSERT_NE(group, nullptr);
            ASSERT_EQ(Names(*group), expected->entries) << name;
            for (std::size_t k = 0; k < expected->entries.size(); ++k) {
                const sim::CSimItem* item = fixture.FindItem(expected->entries[k]);
                if (item != nullptr) {
                    EXPECT_EQ(group->Items()[k]->GetValueList().GetText(), Joined(item->values)) << item->name;
                }
            }
        }
    }
}

TEST_F(DeviceWorkerThreads, WhatTheWorkerHasToSayGoesThroughTheHost)
{
    StartRelayFile("station-large.json");
    CDevice device;
    ASSERT_EQ(device.ReadMenu(&port, true, false, &dlg), 1);
    // The relay no longer describes a group the worker is to read for the first time.
    relay->WithDevice([](sim::CSimDevice& d) { sim::FindGroup(d, "Control")->access = "W"; });
    CParamGroup* control = device.FindGroup("Control");
    ASSERT_NE(control, nullptr);
    const int position = control->GetIndex();
    int result = -1;
    int windows = 0;
    const int windowsBefore = host.WindowsShown();
    std::thread worker([&] {
        CProgressLogDlg window;
        window.Create();
        result = device.ReadGroupFromDevice(&port, 1, "Control", "Objects", 0, true, position, &window) != nullptr;
        windows = host.WindowsShown() - windowsBefore;
    });
    worker.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(windows, 1);
    const auto messages = host.Messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().text, "Control");
    EXPECT_EQ(messages.back().caption, "Zoltcfg");
}

} // namespace
