#pragma once
// Devices against the relay simulator: the group tests' relay and ports with the model's group
// classes registered, the whole model read as connecting reads it, and what the fixture says the
// model must then hold.

#include "GroupTestSupport.h"
#include "WholeModelRead.h"

#include "model/Device.h"
#include "model/GroupTypeRegistry.h"
#include "shell/FrameServices.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

// The main frame as the device model sees it, recording what the model asked of it.
class RecordingFrame : public shell::IFrameServices {
public:
    void UpdateMainWindow() override {}
    CDevice* ActiveDevice() override { return nullptr; }
    CComPort* ActivePort() override { return port; }
    void SelectGroupFolder(int folder) override
    {
        std::lock_guard lock(m_mutex);
        folders.push_back(folder);
    }
    void MarkDocumentUntitled(CDevice&) override
    {
        std::lock_guard lock(m_mutex);
        ++untitled;
    }

    CComPort* port = nullptr;
    std::vector<int> folders;
    int untitled = 0;

private:
    std::mutex m_mutex;
};

class DeviceTest : public GroupTest {
protected:
    void SetUp() override
    {
        GroupTest::SetUp();
        CGroupTypeRegistry::Instance().Clear();
        RegisterModelGroupTypes();
        shell::IFrameServices::SetCurrent(&frame);
        shell::IModelOptions::SetCurrent(&options);
    }
    void TearDown() override
    {
        shell::IModelOptions::SetCurrent(nullptr);
        shell::IFrameServices::SetCurrent(nullptr);
        CGroupTypeRegistry::Instance().Clear();
        GroupTest::TearDown();
    }

    // The fixture the relay serves, as it stands now.
    sim::CSimDevice Fixture() { return relay->WithDevice([](sim::CSimDevice& d) { return d; }); }
    bool LogHas(const std::string& text) const
    {
        const std::vector<std::string> log = Log();
        return std::any_of(log.begin(), log.end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }

    RecordingFrame frame;
    shell::CModelOptionValues options;
};

// The name a group has once read: a matrix or frame-only group reads the info of the group its
// own info names, under that name.
inline std::string NameOnceRead(const sim::CSimGroup& g)
{
    if (g.info.size() >= 2 && (g.info[0] == "4" || g.info[0] == "19"))
        return g.info[1];
    return g.name;
}

// The type a group has once read: type 9 is read as a plain group, and an item-table group whose
// menu line carries no type is read as one.
inline int32_t TypeOnceRead(const sim::CSimGroup& g, bool typedMenu)
{
    if (g.type == 9 || (g.type == 34 && !typedMenu))
        return 0;
    return g.type;
}

// `table`: the item came with an item table, else it was described on its own unless `described`
// says it was left out.
inline void ExpectItemAsOnTheRelay(const CParameter& item, const sim::CSimItem& expected, bool table, bool described)
{
    SCOPED_TRACE(expected.name);
    EXPECT_EQ(item.GetName(), expected.name);
    if (!described) {
        EXPECT_TRUE(item.GetDescription().empty());
        return;
    }
    EXPECT_EQ(item.GetDescription(), expected.description);
    EXPECT_EQ(item.GetLabel(), expected.label);
    EXPECT_EQ(item.GetUnit(), expected.unit);
    EXPECT_EQ(item.GetAccessText(), expected.access);
    // A command's empty range is described as "RANGE 0 0".
    const std::string range = expected.range.value_or("");
    EXPECT_EQ(item.GetFormatText().GetText(), Utf8ToUtf16(range.empty() && !table ? "RANGE 0 0" : range));
    EXPECT_EQ(item.GetValueList().GetText(), Joined(expected.values));
    EXPECT_EQ(item.GetDeviceValueList().GetText(), Joined(expected.values));
}

// Every group, item and value of the model against the fixture.
inline void ExpectModelAsOnTheRelay(const CDevice& device, const sim::CSimDevice& relay, bool typedMenu)
{
    std::vector<const sim::CSimGroup*> menu;
    for (const sim::CSimGroup& g : relay.groups) {
        if (g.inMenu)
            menu.push_back(&g);
    }
    ASSERT_EQ(device.GetGroupCount(), static_cast<int>(menu.size()));
    for (std::size_t i = 0; i < menu.size(); ++i) {
        const sim::CSimGroup& menuGroup = *menu[i];
        const CParamGroup& group = *device.Groups()[i];
        SCOPED_TRACE(menuGroup.name);
        EXPECT_EQ(group.GetName(), NameOnceRead(menuGroup));
        EXPECT_EQ(group.GetGroupType(), TypeOnceRead(menuGroup, typedMenu));
        EXPECT_EQ(group.GetDescription(), menuGroup.title);
        EXPECT_EQ(group.GetIndex(), static_cast<int32_t>(i));
        // The items are those of the group read in the menu group's place.
        const auto read = std::find_if(relay.groups.begin(), relay.groups.end(), [&](const sim::CSimGroup& r) {
            return r.name == NameOnceRead(menuGroup);
        });
        const sim::CSimGroup& g = read != relay.groups.end() ? *read : menuGroup;
        ASSERT_EQ(group.GetItemCount(), static_cast<int>(g.entries.size()));
        const bool table = group.GetGroupType() == 34;
        // A described group leaves the event items after marker 6 and the five record items after
        // marker 24 to the classes that read them.
        int undescribed = 0;
        for (std::size_t k = 0; k < g.entries.size(); ++k) {
            const CParameter& item = *group.Items()[k];
            if (sim::CSimGroup::IsMarker(g.entries[k])) {
                EXPECT_EQ(item.GetName(), g.entries[k]);
                undescribed = g.entries[k] == "6" ? INT32_MAX : g.entries[k] == "24" ? 5 : 0;
                continue;
            }
            ExpectItemAsOnTheRelay(item, *relay.FindItem(g.entries[k]), table, table || undescribed == 0);
            undescribed = std::max(undescribed - 1, 0);
        }
    }
}

// The identification the first group gives.
inline void ExpectIdentificationAsOnTheRelay(const CDevice& device, const sim::CSimDevice& relay)
{
    const sim::CSimGroup& first = relay.groups.front();
    const auto value = [&](std::size_t entry) { return Utf8ToUtf16(relay.FindItem(first.entries[entry])->values[0]); };
    const auto after = [&](const char* marker, std::size_t offset) {
        const auto at = std::find(first.entries.begin(), first.entries.end(), marker);
        return first.entries[static_cast<std::size_t>(at - first.entries.begin()) + offset];
    };
    EXPECT_EQ(device.GetDeviceName(), value(0));
    EXPECT_EQ(device.GetDeviceType(), value(1));
    EXPECT_EQ(device.GetSerialNumber().GetText(), value(2));
    EXPECT_EQ(CAccessState::Current().PasswordItem(), after("2", 1));
    const CTextLines* locations[] = {&device.GetMainLocation(), &device.GetSubLocation(), &device.GetCustomName()};
    for (std::size_t k = 0; k < 3; ++k) {
        const std::string item = after("3", k + 1);
        EXPECT_EQ(locations[k]->GetText(), Utf8ToUtf16(relay.FindItem(item)->values[0])) << item;
    }
}
