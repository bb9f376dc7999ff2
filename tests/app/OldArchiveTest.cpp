// The old archive (.mxs) read into the document through the model: archives built by hand field by
// field, with the groups whose class takes over after their header, and damaged ones.

#include "DocumentTestSupport.h"
#include "FakeHost.h"

#include "app/application/ProgramGroupTypes.h"
#include "groups/EventLogGroup.h"

#include "comm/AccessState.h"
#include "model/DeviceModelState.h"
#include "model/GroupTypeRegistry.h"
#include "shell/ArchiveReader.h"

#include <cstdint>
#include <string>

namespace {

// An archive written as the framework writes one: little-endian words, strings behind their
// length prefix (8-bit ones here, which is what the old program stored).
class ArchiveBuilder {
public:
    ArchiveBuilder& Word(uint32_t value)
    {
        for (int k = 0; k < 4; ++k)
            m_bytes += static_cast<char>((value >> (8 * k)) & 0xFF);
        return *this;
    }
    ArchiveBuilder& Text(const std::string& text)
    {
        if (text.size() < 0xFF) {
            m_bytes += static_cast<char>(text.size());
        } else {
            m_bytes += '\xFF';
            m_bytes += static_cast<char>(text.size() & 0xFF);
            m_bytes += static_cast<char>(text.size() >> 8);
        }
        m_bytes += text;
        return *this;
    }
    // A group's header, fields 1 to 13.
    ArchiveBuilder& GroupHeader(const std::string& name, uint32_t type)
    {
        return Text("rw").Word(0).Text(name + " settings").Text("L").Text("3").Text(name).Text("0...9").Word(22)
            .Text("u").Text("1\r\n2").Word(11).Word(type).Word(1);
    }
    // The page's rows, the item count and the items.
    ArchiveBuilder& Layout(const std::vector<std::string>& items)
    {
        for (uint32_t row = 0; row < 500; ++row)
            Word(row * 20);
        Word(static_cast<uint32_t>(items.size()));
        for (const std::string& item : items)
            Item(item);
        return *this;
    }
    ArchiveBuilder& Item(const std::string& name)
    {
        return Text("R W2").Word(1).Text(name + " description").Text("Lb").Text("1").Text(name).Text("A|B|C")
            .Word(5).Text("s").Text("B").Word(6).Text("").Word(1).Word(1).Text("A").Word(0);
    }
    const std::string& Bytes() const { return m_bytes; }

private:
    std::string m_bytes;
};

// Version, string, device, and three groups: a plain one, one whose class takes over after its
// header (an event log, type 6) and one that stays plain however its class is built (type 26).
ArchiveBuilder ThreeGroups(uint32_t version = 7)
{
    ArchiveBuilder b;
    b.Word(version).Text("ZOLTCFG").Text("F1 north").Text("Feeder relay").Text("ZF-400").Text("123456")
        .Text("Station").Text("Bay 1").Word(3).Text("MainLoc").Text("SubLoc").Text("CustName").Word(1002)
        .Text("Password");
    b.GroupHeader("Prot", 0).Layout({"I>", "t>"});
    b.GroupHeader("Events", 6).Layout({"Ev1"});
    b.GroupHeader("Logic", 26);
    return b;
}

class OldArchiveTest : public DocumentTest {
protected:
    bool Read(CMorvex3Doc& doc, const std::string& bytes)
    {
        CArchiveReader archive(bytes);
        return doc.Serialize(archive);
    }
};

TEST_F(OldArchiveTest, AnArchiveReadsFieldByFieldIntoTheModel)
{
    CMorvex3Doc doc;
    ASSERT_TRUE(Read(doc, ThreeGroups().Bytes()));
    EXPECT_FALSE(doc.IsEmpty());
    EXPECT_FALSE(doc.IsGroupListFilled());
    EXPECT_EQ(doc.GetArchiveVersion(), 7u);
    EXPECT_EQ(doc.GetArchiveText(), "ZOLTCFG");
    const CDevice& device = doc.Device();
    EXPECT_EQ(device.GetCustomName().GetText(), u"F1 north");
    EXPECT_EQ(device.GetDeviceName(), u"Feeder relay");
    EXPECT_EQ(device.GetDeviceType(), u"ZF-400");
    EXPECT_EQ(device.GetSerialNumber().GetText(), u"123456");
    EXPECT_EQ(device.GetSubLocation().GetText(), u"Bay 1");
    EXPECT_EQ(CAccessState::Current().Level(), kAccessOperator);
    EXPECT_EQ(CAccessState::Current().PasswordItem(), "Password");
    ASSERT_EQ(device.GetGroupCount(), 3);

    const struct {
        const char* name;
        int32_t type;
        std::vector<std::string> items;
    } groups[] = {{"Prot", 0, {"I>", "t>"}}, {"Events", 6, {"Ev1"}}, {"Logic", 26, {}}};
    for (int g = 0; g < 3; ++g) {
        SCOPED_TRACE(groups[g].name);
        const CParamGroup& group = *device.GetGroup(g);
        EXPECT_EQ(group.GetName(), groups[g].name);
        EXPECT_EQ(group.GetGroupType(), groups[g].type);
        EXPECT_EQ(group.GetDescription(), std::string(groups[g].name) + " settings");
        EXPECT_EQ(group.GetLength(), 3);
        EXPECT_EQ(group.GetFormatText().GetText(), u"0...9");
        EXPECT_EQ(group.GetValueList().GetText(), u"1\r\n2");
        EXPECT_EQ(group.GetArchiveWord(0), 11);
        EXPECT_EQ(group.GetArchiveWord(1), 22);
        EXPECT_TRUE(group.IsSelected());
        EXPECT_EQ(ItemNames(group), groups[g].items);
        if (!groups[g].items.empty()) {
            EXPECT_EQ(group.GetRowTop(499), 9980);
        }
        for (const auto& item : group.Items()) {
            SCOPED_TRACE(item->GetName());
            EXPECT_EQ(item->GetDescription(), item->GetName() + " description");
            EXPECT_EQ(item->GetValueList().GetText(), u"B");
            EXPECT_EQ(item->GetDeviceValueList().GetText(), u"A");
            EXPECT_EQ(item->GetLength(), 1);
            EXPECT_EQ(item->GetArchiveFlags(), 0x1);
            EXPECT_EQ(item->GetArchiveWord(0), 6);
            EXPECT_EQ(item->GetArchiveWord(1), 5);
            // The flag words (and the restart flag) are those of the access words, not of the archive.
            EXPECT_FALSE(item->GetTypeFlags() & kTypeAutoBoot);
            EXPECT_EQ(item->GetAccessText(), "R W2");
            EXPECT_TRUE(item->GetReadAccess() & kReadReadable);
        }
    }
}

TEST_F(OldArchiveTest, AnotherVersionOrADamagedArchiveLeavesTheModelEmpty)
{
    const std::string whole = ThreeGroups().Bytes();
    ArchiveBuilder huge;
    huge.Word(7).Text("ZOLTCFG");
    for (int k = 0; k < 6; ++k)
        huge.Text("x");
    huge.Word(0x7FFFFFFF).Text("").Text("").Text("").Word(1002).Text("");
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"version 6", ThreeGroups(6).Bytes()},
        {"cut inside the groups", whole.substr(0, whole.size() / 2)},
        {"cut inside the last item", whole.substr(0, whole.size() - 3)},
        {"a group count the archive cannot hold", huge.Bytes()},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CMorvex3Doc doc;
        const std::size_t told = host.Messages().size();
        EXPECT_FALSE(Read(doc, c.bytes));
        EXPECT_TRUE(doc.IsEmpty());
        EXPECT_EQ(doc.Device().GetGroupCount(), 0);
        ASSERT_EQ(host.Messages().size(), told + 1);
        EXPECT_EQ(host.Messages().back().text.substr(0, kArchiveDamagedText.size()), kArchiveDamagedText);
        EXPECT_EQ(host.Messages().back().caption, "ZOLTCFG");
    }
}

// With the program's group classes the event log takes over after its header: its items and
// page rows come from the archive into its class, and the list it shows is that of its text item.
TEST_F(OldArchiveTest, TheEventLogOfAnArchiveOpensInItsClassWithTheProgramsClasses)
{
    RegisterProgramGroupTypes();
    CMorvex3Doc doc;
    ASSERT_TRUE(Read(doc, ThreeGroups().Bytes()));
    ASSERT_EQ(doc.Device().GetGroupCount(), 3);
    auto* events = dynamic_cast<CEventLogGroup*>(doc.Device().GetGroup(1));
    ASSERT_NE(events, nullptr);
    EXPECT_EQ(events->GetName(), "Events");
    EXPECT_EQ(events->GetGroupType(), 6);
    EXPECT_EQ(events->GetDescription(), "Events settings");
    EXPECT_EQ(ItemNames(*events), std::vector<std::string>{"Ev1"});
    EXPECT_EQ(events->GetRowTop(499), 9980);
    // Ev1 is item 0; without a text item at place 2 the log holds nothing to clear.
    EXPECT_TRUE(events->IsEmpty());
    EXPECT_EQ(doc.Device().GetGroup(2)->GetGroupType(), 26);
    EXPECT_EQ(ItemNames(*doc.Device().GetGroup(0)), (std::vector<std::string>{"I>", "t>"}));
}

TEST_F(OldArchiveTest, TheArchiveFixtureOfTheReaderOpensInTheDocument)
{
    CMorvex3Doc doc;
    const QByteArray bytes = FileBytes(TestDataPath("shell/old-device.mxs"));
    ASSERT_FALSE(bytes.isEmpty());
    ASSERT_TRUE(Read(doc, bytes.toStdString()));
    ASSERT_EQ(doc.Device().GetGroupCount(), 1);
    EXPECT_EQ(doc.Device().GetDeviceName(), u"Rel\u00E4");
    EXPECT_EQ(ItemNames(*doc.Device().GetGroup(0)), std::vector<std::string>{"Start"});
}

} // namespace
