// Groups read from the relay simulator: every group of a fixture relay over the serial line and
// over TCP/IP, the description passes, groups that name other groups, and sub-groups.

#include "GroupTestSupport.h"

#include "model/Device.h"
#include "model/SubGroup.h"

#include <thread>

namespace {

using sim::CCommandContext;
using sim::CommandHandler;

// Reads every menu group the way the device will: an item table for type 34, else the group's
// info (the subclass pass for the types whose class reads another group's info) and the
// descriptions of its items.
void ReadMenuGroups(CComPort& port, CProgressLogDlg& dlg, const sim::CSimDevice& relay, CDevice& device)
{
    for (const sim::CSimGroup& g : relay.groups) {
        if (!g.inMenu)
            continue;
        SCOPED_TRACE(g.name);
        auto group = std::make_unique<CParamGroup>();
        group->SetName(g.name);
        CParamGroup* read = device.AddGroup(std::move(group));
        if (g.type == 34) {
            EXPECT_EQ(read->ReadItemTable(&port, &dlg, true), 1);
        } else {
            EXPECT_EQ(read->ReadInfo(&port, &dlg, g.type == 4 || g.type == 19), 1);
            EXPECT_TRUE(read->ReadParamInfos(&port, &dlg));
        }
    }
}

// What the group holds against what the relay's fixture says of it.
void ExpectAsOnTheRelay(const CParamGroup& group, const sim::CSimGroup& g, const sim::CSimDevice& relay)
{
    SCOPED_TRACE(g.name);
    EXPECT_EQ(group.GetDescription(), g.title);
    ASSERT_EQ(group.GetItemCount(), static_cast<int>(g.entries.size()));
    for (size_t i = 0; i < g.entries.size(); ++i) {
        const CParameter& item = *group.Items()[i];
        SCOPED_TRACE(g.entries[i]);
        EXPECT_EQ(item.GetName(), g.entries[i]);
        if (sim::CSimGroup::IsMarker(g.entries[i]))
            continue;
        const sim::CSimItem& expected = *relay.FindItem(g.entries[i]);
        EXPECT_EQ(item.GetDescription(), expected.description);
        EXPECT_EQ(item.GetLabel(), expected.label);
        EXPECT_EQ(item.GetUnit(), expected.unit);
        EXPECT_EQ(item.GetAccessText(), expected.access);
        EXPECT_EQ(item.GetFormatText().GetText(), Utf8ToUtf16(expected.range.value_or("")));
        EXPECT_EQ(item.GetValueList().GetText(), Joined(expected.values));
        EXPECT_EQ(item.GetDeviceValueList().GetText(), Joined(expected.values));
    }
}

class GroupReadThreads : public GroupTest {};

TEST_F(GroupReadThreads, EveryGroupOfTheRelayOverBothLines)
{
    StartRelayFile("feeder-815.json");
    const sim::CSimDevice fixture = relay->WithDevice([](sim::CSimDevice& d) { return d; });
    ASSERT_TRUE(OpenTcp());
    for (CComPort* line : {static_cast<CComPort*>(&port), static_cast<CComPort*>(&tcp)}) {
        SCOPED_TRACE(line == &port ? "serial" : "TCP/IP");
        CDevice device;
        ReadMenuGroups(*line, dlg, fixture, device);
        int at = 0;
        for (const sim::CSimGroup& g : fixture.groups) {
            if (g.inMenu)
                ExpectAsOnTheRelay(*device.Groups()[static_cast<size_t>(at++)], g, fixture);
        }
        // What the infos said of the types and of the password item.
        const auto& groups = device.Groups();
        EXPECT_EQ(groups[0]->GetGroupType(), 34);
        EXPECT_EQ(groups[2]->GetGroupType(), 0);
        // The matrix and the frame-only group took the names their infos gave.
        EXPECT_EQ(groups[4]->GetName(), "MatrixList");
        EXPECT_EQ(groups[4]->GetGroupType(), 4);
        EXPECT_EQ(groups[5]->GetName(), "Control");
        EXPECT_EQ(groups[5]->GetGroupType(), 19);
        EXPECT_EQ(CAccessState::Instance().PasswordItem(), "pwd");
    }
}

} // namespace
