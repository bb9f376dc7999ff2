// Device texts: the labels and descriptions that "Device.lan" gives items by their whole names
// each time the model is linked, and the text records collected for the language packets.

#include "PageFixtures.h"

#include "TempFolder.h"

#include "common/Utf8.h"
#include "model/Device.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

CParameter& AddItem(CParamGroup& group, std::string_view name, std::string_view description,
                    std::string_view label = {}, std::string_view unit = {})
{
    CParameter& item = AddRow(group, name, description, "1", unit);
    item.SetLabel(label);
    return item;
}

// Makes the folder current for the life of the object.
class CurrentFolder {
public:
    explicit CurrentFolder(const QString& folder) : m_previous(QDir::currentPath()) { QDir::setCurrent(folder); }
    ~CurrentFolder() { QDir::setCurrent(m_previous); }
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

private:
    QString m_previous;
};

class DeviceLan : public ::testing::Test {
protected:
    CParamGroup& AddGroup(CDevice& device, std::string_view name)
    {
        return *device.AddGroup(MakeGroup(name, name));
    }
    // The relay's own texts, as it described its items.
    void BuildModel()
    {
        AddItem(AddGroup(device, "Ident"), "DeviceType", "Device type", "Type");
        CParamGroup& prot = AddGroup(device, "Prot");
        AddItem(prot, "I>", "Stage I>", "I> relay");
        AddItem(prot, "I>>", "Stage I>>", "I>> relay");
        AddItem(prot, "Uo", "Residual voltage", "Uo relay");
        AddItem(prot, "Curve", "Delay curve", "Curve relay");
        AddItem(prot, "Stage1Pickup", "Pick-up", "P relay");
        AddItem(prot, "Tdelay", "Delay", "T relay");
        AddItem(prot, "Long", "Long", "Long relay");
        AddItem(prot, "Last", "Last", "Last relay");
        AddItem(prot, "Other", "Not in the file", "Other relay");
    }
    const CParameter& Item(std::string_view name) const { return *device.FindParam(name); }

    TempFolder temp;
    CDevice device;
};

} // namespace

TEST_F(DeviceLan, FileTextsReplaceTheRelaysByWholeName)
{
    BuildModel();
    EXPECT_EQ(device.LoadDeviceLan(TestDataPath("model/Device.lan")), 10);
    device.LinkDeviceModel();
    struct Case {
        const char* name;
        std::string label, description;
    };
    const Case cases[] = {
        // The line of "I>>" comes first in the file, yet "I>" takes its own line.
        {"I>>", "High stage", "High-set overcurrent stage"},
        {"I>", "Low stage", "Overcurrent stage"},
        // Five fields: the label only.
        {"Uo", "Residual", "Residual voltage"},
        // An empty label field and a description of one character change nothing.
        {"Curve", "Curve relay", "Delay curve"},
        // The first line of a name wins.
        {"Stage1Pickup", "Pick-up", "Pick-up of the first stage"},
        // A line that does not begin with a tab is no item's.
        {"Tdelay", "T relay", "Delay"},
        // Cut to the item's sizes at a character boundary, whatever fields follow.
        {"Long", std::string(64, 'L'), [] {
             std::string text;
             for (int i = 0; i < 110; ++i)
                 text += "\u00e4";
             return text;
         }()},
        // The last line of the file has no line end.
        {"Last", "Last label", "Last text without a line end"},
        {"Other", "Other relay", "Not in the file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Item(c.name).GetLabel(), c.label);
        EXPECT_EQ(Item(c.name).GetDescription(), c.description);
    }
    std::string description = "kept";
    std::string label = "kept";
    EXPECT_EQ(device.LookupDeviceLan("I", description, label), 0);
    EXPECT_EQ(description + label, "keptkept");
}

TEST_F(DeviceLan, ReadFromTheCurrentFolderWhenTheDeviceIsMade)
{
    {
        // Without a file the relay's texts stay.
        CurrentFolder folder(temp.Path());
        CDevice none;
        AddItem(AddGroup(none, "Prot"), "I>", "Stage I>", "I> relay");
        EXPECT_FALSE(none.ApplyDeviceLan());
        none.LinkDeviceModel();
        EXPECT_EQ(none.FindParam("I>")->GetDescription(), "Stage I>");
    }
    ASSERT_TRUE(QFile::copy(TestDataPath("model/Device.lan"), temp.File("device.LAN")));
    CurrentFolder folder(temp.Path());
    CDevice made;
    AddItem(AddGroup(made, "Ident"), "DeviceType", "Device type");
    AddItem(AddGroup(made, "Prot"), "I>", "Stage I>", "I> relay");
    made.LinkDeviceModel();
    EXPECT_EQ(made.FindParam("I>")->GetDescription(), "Overcurrent stage");
    EXPECT_EQ(made.FindParam("I>")->GetLabel(), "Low stage");
}

TEST_F(DeviceLan, UnusableFilesLoadNothing)
{
    EXPECT_EQ(device.LoadDeviceLan(temp.File("missing.lan")), 0);
    QFile empty(temp.File("empty.lan"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    EXPECT_EQ(device.LoadDeviceLan(temp.File("empty.lan")), 0);
    EXPECT_FALSE(device.ApplyDeviceLan());
    // What was loaded before goes with a file that cannot be used.
    ASSERT_GT(device.LoadDeviceLan(TestDataPath("model/Device.lan")), 0);
    EXPECT_EQ(device.LoadDeviceLan(temp.File("missing.lan")), 0);
    EXPECT_FALSE(device.ApplyDeviceLan());
}

TEST_F(DeviceLan, TextRecordsOfNamedAndDescribedItems)
{
    CParamGroup& ident = AddGroup(device, "Ident");
    AddItem(ident, "DeviceType", "Device type", "Type");
    AddItem(ident, "Shared", "Shared with group 2");
    CParamGroup& prot = AddGroup(device, "Prot");
    AddItem(prot, "Iset", "Pick-up current", "I>", "xIn");
    AddItem(prot, "NoText", "");
    AddItem(prot, "Tset", "Operate delay", "t>", "s");
    CParamGroup& second = AddGroup(device, "Prot2");
    AddItem(second, "Iset", "Pick-up current", "I>", "xIn");
    // Shown also in group 0, which is never collected: taken here.
    AddItem(second, "Shared", "Shared with group 2");
    AddItem(second, "Long", std::string(300, 'd'), std::string(80, 'l'), "\u00b0C");
    device.LinkDeviceModel();

    std::vector<ParamTextRecord> records(10);
    ASSERT_EQ(device.CollectParamTexts(records), 4);
    const auto text = [](const auto& field) { return std::string(field.data()); };
    EXPECT_EQ(text(records[0].name), "Iset");
    EXPECT_EQ(text(records[0].description), "Pick-up current");
    EXPECT_EQ(text(records[0].label), "I>");
    EXPECT_EQ(text(records[0].unit), "xIn");
    EXPECT_EQ(records[0].descriptionLength, 15);
    EXPECT_EQ(records[0].labelLength, 2);
    EXPECT_EQ(records[0].unitLength, 3);
    EXPECT_EQ(records[0].nameLength, 4);
    EXPECT_EQ(text(records[1].name), "Tset");
    EXPECT_EQ(text(records[2].name), "Shared");
    // Each text cut so that its terminator fits its field.
    EXPECT_EQ(text(records[3].description), std::string(220, 'd'));
    EXPECT_EQ(records[3].descriptionLength, 220);
    EXPECT_EQ(text(records[3].label), std::string(64, 'l'));
    EXPECT_EQ(records[3].unitLength, 3);

    // No more records than asked for.
    std::vector<ParamTextRecord> two(2);
    EXPECT_EQ(device.CollectParamTexts(two), 2);
    EXPECT_EQ(text(two[1].name), "Tset");
}

TEST_F(DeviceLan, ItemsThatDoNotAllFitGiveNoRecords)
{
    struct Case {
        const char* name;
        std::vector<int> groups; // described items of groups 1, 2, ...
        int expected;
    };
    const int limit = CDevice::kMaxParamTexts;
    const Case cases[] = {
        {"exactly the limit", {limit - 2, 2}, limit},
        {"overflow in a group before the last", {limit - 1, 2, 1}, 0},
        // Also when the last group overflows: a packet without its texts would pass for whole.
        {"overflow in the last group", {limit - 1, 2}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDevice model;
        AddItem(AddGroup(model, "Ident"), "DeviceType", "Device type");
        int n = 0;
        for (std::size_t g = 0; g < c.groups.size(); ++g) {
            CParamGroup& group = AddGroup(model, "G" + std::to_string(g + 1));
            for (int k = 0; k < c.groups[g]; ++k, ++n)
                AddItem(group, "Item" + std::to_string(n), "Text");
        }
        std::vector<ParamTextRecord> records(static_cast<std::size_t>(limit + 10));
        EXPECT_EQ(model.CollectParamTexts(records), c.expected);
        std::vector<const CParameter*> items;
        EXPECT_EQ(model.CollectNamedParams(items, limit), c.expected);
        EXPECT_EQ(static_cast<int>(items.size()), c.expected);
    }
}
