// Groups read from the relay simulator: every group of a fixture relay over the serial line and
// over TCP/IP, the description passes, groups that name other groups, and sub-groups.

#include "GroupTestSupport.h"

#include "model/Device.h"
#include "model/SubGroup.h"

#include <thread>

namespace {

using sim::CCommandContext;
using sim::CommandHandler;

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
        EXPECT_EQ(CAccessState::Current().PasswordItem(), "pwd");
    }
}

TEST_F(GroupReadThreads, ASubGroupDescribesTheItemsOfItsList)
{
    StartRelayFile("feeder-815.json");
    auto outputs = Group("Outputs");
    ASSERT_EQ(outputs->ReadInfo(&port, &dlg, false), 1);
    ASSERT_TRUE(outputs->ReadParamInfos(&port, &dlg));
    relay->Transcript().Clear();
    dlg.ClearLog();
    CSubGroup sub;
    sub.CreateItems(outputs->FindParam("OutputNames")->GetValueList().GetText(), &port, &dlg);
    // The numbered line makes an item that is not described.
    EXPECT_EQ(Names(sub), (std::vector<std::string>{"Trip1", "Trip2", "3", "Trip3"}));
    EXPECT_EQ(Commands(), (std::vector<std::string>{"? Trip1", "? Trip2", "? Trip3"}));
    EXPECT_EQ(sub.GetParam(1)->GetDescription(), "Trip output 2");
    EXPECT_EQ(sub.GetParam(1)->GetValueList().GetText(), u"Off");
    EXPECT_FALSE(sub.GetParam(0)->TestReadFlags(kReadAllElements));
    EXPECT_TRUE(Contains(Log(), "Trip output 3"));

    CSubGroup tooLong;
    tooLong.CreateItems(std::u16string(32, u'x') + u"\r\nTrip1", &port, &dlg);
    EXPECT_EQ(Names(tooLong), (std::vector<std::string>{"", "Trip1"}));
    ASSERT_EQ(host.Messages().size(), 1u);
    EXPECT_EQ(host.Messages()[0].text, "Too long ID(4)");
}

TEST_F(GroupReadThreads, TheOutputMatrixRenamesItsItems)
{
    StartRelayFile("feeder-815.json");
    // A list of the matrix as its sub-group holds it, renamed on each refresh.
    auto matrix = std::make_unique<CSubGroup>();
    matrix->CreateItems(u"Trip1\r\nTrip2\r\nTrip3", &port, &dlg);
    ASSERT_EQ(matrix->GetParam(0)->GetDescription(), "Trip output 1");
    matrix->GetParam(2)->SetLabel("kept");
    relay->Transcript().Clear();
    // The same name stays as it is, "-" is not described, and the list may end early.
    matrix->AssignItemNames({"dbItem_Trip1", "-"}, &port, &dlg);
    EXPECT_EQ(Names(*matrix), (std::vector<std::string>{"Trip1", "-", "Trip3"}));
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(matrix->GetParam(0)->GetDescription(), "Trip output 1");
    EXPECT_EQ(matrix->GetParam(1)->GetDescription(), "");
    EXPECT_EQ(matrix->GetParam(1)->GetLabel(), "");
    matrix->AssignItemNames({"Trip1", "dbItem_Trip2", "Ia"}, &port, &dlg);
    EXPECT_EQ(Commands(), (std::vector<std::string>{"? Trip2", "? Ia"}));
    EXPECT_EQ(matrix->GetParam(2)->GetDescription(), "Phase current L1");
    EXPECT_EQ(matrix->GetParam(2)->GetLabel(), "IL1");
}

} // namespace
