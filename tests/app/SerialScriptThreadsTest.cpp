// A generated script replayed by the script runner against the relay simulator leaves the relay
// holding what writing the same groups directly leaves.

#include "ScriptFileChooser.h"
#include "../model/GroupTestSupport.h"

#include "app/service/SerialScriptGenerator.h"
#include "comm/ScriptRunner.h"

#include "FakeHost.h"

#include <QFile>

#include <map>

namespace {

// The feeder's identification items as the shipped fixture has them, and items of this suite.
std::string Relay()
{
    // The raw literal breaks off around ShippedItems so that its text lands inside the "items"
    // array. The comma that follows belongs to this literal, so the call has to yield at least one
    // item and no comma of its own. The groups below refer to items by name, so an item renamed in
    // one list must be renamed in the other.
    return R"({
  "identity": ["ZOLT 815 Feeder protection relay"],
  "prompt": "plain",
  "items": [
    )" + ShippedItems("feeder-815.json", {"DeviceName", "DeviceType", "SerNo"}) + R"(,
    {"name": "Stage1Pickup", "description": "Pick-up of stage 1", "unit": "xIn", "access": "R OpW",
     "range": "RANGE 0.05 40.00", "values": ["1.20"]},
    {"name": "Stage1Delay", "description": "Operate delay of stage 1", "unit": "s", "access": "R OpW",
     "range": "RANGE 0.04 300.00", "values": ["0.30"]},
    {"name": "Curve", "description": "Delay curve", "access": "R OpW", "range": "ENUM DT NI \"IEC NI\"",
     "values": ["NI"]},
    {"name": "TripCount", "description": "Trips", "access": "R", "range": "RANGE 0 64000", "values": ["17"]},
    {"name": "ArTime", "description": "Dead times", "unit": "s", "access": "R OpW", "range": "RANGE 0.1 300.0",
     "values": ["0.5", "15.0", "30.0"]},
    {"name": "AutoReclose", "description": "Auto-reclosing", "access": "R OpW", "range": "ENUM Off On",
     "values": ["Off"]},
    {"name": "Label", "description": "Bay label", "access": "R OpW", "range": "STRING", "length": 20,
     "values": ["Bay 7"]},
    {"name": "Lang", "description": "Language", "access": "R OpW", "range": "ENUM English Suomi",
     "values": ["English"]}
  ],
  "groups": [
    {"name": "Ident", "title": "Identification", "type": 34, "items": ["DeviceName", "DeviceType", "SerNo"]},
    {"name": "Prot", "title": "Protection", "items": ["Stage1Pickup", "Stage1Delay", "Curve", "TripCount", "ArTime"]},
    {"name": "Reclose", "title": "Reclosing", "items": ["AutoReclose", "Label"]},
    {"name": "System", "title": "System", "items": ["Lang"]}
  ]
})";
}

using Values = std::map<std::string, std::vector<std::string>>;

// Holds both sides of the comparison: the simulated relay from the base fixture and the
// configurator's model of it. Tests edit the model, let it act on the relay, then compare the
// relay's values as a whole.
class SerialScriptThreads : public GroupTest {
protected:
    void SetUp() override
    {
        // The base comes first because the relay, port and dialog used below are its members. The
        // host is made current before the relay starts and is withdrawn first in TearDown.
        GroupTest::SetUp();
        IHost::SetCurrent(&host);
        StartRelay(Relay());
        // The lambda returns by value, so this is a copy from before anything is written.
        // ReadMenuGroups builds the model from it and ResetRelay puts it back later.
        initial = relay->WithDevice([](sim::CSimDevice& d) { return d; });
        ReadMenuGroups(port, dlg, initial, device);
        device.LinkDeviceModel();
    }
    void TearDown() override
    {
        // The host is a member of this fixture, so the global pointer to it must be cleared before
        // the fixture is destroyed.
        IHost::SetCurrent(nullptr);
        GroupTest::TearDown();
    }

    // Both names must be among those Relay() declares. The result refers into the model, so an
    // Edit through it changes the very device that the generator and WriteGroup read.
    CParameter& Item(const std::string& group, const std::string& name)
    {
        CParameter* item = device.FindGroup(group)->FindParam(name);
        EXPECT_NE(item, nullptr) << name;
        return *item;
    }
    Values RelayValues()
    {
        // The map is filled inside WithDevice and returned as a copy, so later comparisons don't
        // touch the simulator. Keying by name makes the order of the items irrelevant.
        return relay->WithDevice([](sim::CSimDevice& d) {
            Values values;
            for (const sim::CSimItem& item : d.Items())
                values[item.name] = item.values;
            return values;
        });
    }
    void ResetRelay()
    {
        // Only the relay goes back to its first state; the model in device keeps whatever the
        // edits and writes left in it.
        relay->WithDevice([this](sim::CSimDevice& d) { d = initial; });
    }

    FakeHost host;
    sim::CSimDevice initial;
    CDevice device;
};

} // namespace

TEST_F(SerialScriptThreads, ReplayedScriptSetsWhatWritingTheGroupsSets)
{
    // The edits cover a number, an enum value with a space in it, a single element of a list, a
    // switch and a free text. Lang is edited too, but its group is not selected below.
    Edit(Item("Prot", "Stage1Pickup"), 0, u"2.50");
    Edit(Item("Prot", "Curve"), 0, u"IEC NI");
    Edit(Item("Prot", "ArTime"), 2, u"45.0");
    Edit(Item("Reclose", "AutoReclose"), 0, u"On");
    Edit(Item("Reclose", "Label"), 0, u"Bay 7 north");
    Edit(Item("System", "Lang"), 0, u"Suomi");
    const int prot = device.FindGroup("Prot")->GetIndex();
    const int reclose = device.FindGroup("Reclose")->GetIndex();
    device.GetGroup(prot)->SetSelected(true);
    device.GetGroup(reclose)->SetSelected(true);

    // The script first, while the model still holds the edits as not written.
    ScriptFileChooser chooser;
    // The chooser answers the generator's question for a file with this path, and the runner later
    // loads the script from the same path.
    const QString path = temp.File("K12.run");
    chooser.answers = {path};
    CSerialScriptGenerator generator(&device, {}, chooser, dlg, nullptr, 0);
    ASSERT_EQ(generator.GenerateSerialScript(1), CSerialScriptGenerator::Outcome::Generated);

    ASSERT_TRUE(device.WriteGroup(&port, prot, kWriteModeAll, nullptr, &dlg));
    ASSERT_TRUE(device.WriteGroup(&port, reclose, kWriteModeAll, nullptr, &dlg));
    const Values written = RelayValues();
    EXPECT_EQ(written.at("Stage1Pickup"), std::vector<std::string>{"2.50"});
    // Only index 2 was edited, so 30.0 becomes 45.0 while the first two dead times must come
    // through the write unchanged.
    EXPECT_EQ(written.at("ArTime"), (std::vector<std::string>{"0.5", "15.0", "45.0"}));
    EXPECT_EQ(written.at("Label"), std::vector<std::string>{"Bay 7 north"});
    // The unselected group stays as it was.
    EXPECT_EQ(written.at("Lang"), std::vector<std::string>{"English"});

    ResetRelay();
    // Without this check a failed reset would leave 2.50 in the relay, and the final comparison
    // would pass even if the script sent nothing.
    ASSERT_EQ(RelayValues().at("Stage1Pickup"), std::vector<std::string>{"1.20"});
    CScriptRunner runner;
    ASSERT_TRUE(runner.LoadScript(path));
    // A failed run doesn't end the test here, so the comparison below still shows which values the
    // script managed to set.
    EXPECT_TRUE(runner.RunScript(port, &dlg));
    // The maps hold every item of the relay, so a value the script sets beyond the selected groups
    // fails here as well as one it misses.
    EXPECT_EQ(RelayValues(), written);
}
