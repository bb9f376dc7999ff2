// The application's plugin driver: loading the hosts from the plugin folder, its five cases of
// servicing, menu commands, and releasing the hosts, also from inside a request.

#include "app/plugins/PluginDriver.h"
#include "app/plugins/PluginMenus.h"

#include "FreshAccessState.h"
#include "PluginTestSupport.h"
#include "TempFolder.h"

#include "comm/AccessState.h"
#include "platform/ProgramFiles.h"

#include <QDir>

namespace {

class RecordingMenus : public IPluginMenus {
public:
    void AddPluginMenu(const PluginMenu& menu) override { added.push_back(menu); }
    void RemovePluginMenus() override { ++removed; }
    std::vector<PluginMenu> added;
    int removed = 0;
};

class PluginDriverTest : public ::testing::Test {
protected:
    FreshAccessState freshState;

    void SetUp() override
    {
        CAccessState::Current().SetLevel(kAccessOperator);
        platform::CProgramFiles::SetProgramFolder(temp.Path());
        platform::CProgramFiles::SetShareFolder(temp.File("share"));
        program = temp.File("plugin.sh");
        ASSERT_TRUE(WriteFile(program, "#!/bin/sh\n"));
        driver.SetMenus(&menus);
        driver.SetOwnerWindow(55);
        services.AddItem("Mode", u"Test", 1);
    }
    void TearDown() override
    {
        platform::CProgramFiles::SetProgramFolder({});
        platform::CProgramFiles::SetShareFolder({});
    }

    // A descriptor in the plugin folder.
    void AddPlugin(const QString& name, const std::string& text)
    {
        QDir(temp.Path()).mkpath("Plugins");
        ASSERT_TRUE(WriteFile(temp.File("Plugins/" + name), text));
    }
    std::string Descriptor(int port, const std::string& autoStart = "True", const std::string& mode = "Window")
    {
        return DescriptorText(program.toStdString(), port, "<P><Go /></P>", autoStart, mode);
    }

    void Update() { driver.UpdatePlugins(&services); }
    // A plugin's connection to the first host, taken by it.
    std::unique_ptr<PluginPeer> Connect(int port)
    {
        auto peer = std::make_unique<PluginPeer>([this] { Update(); });
        EXPECT_TRUE(peer->Connect(port));
        for (int i = 0; i < 500 && driver.GetHost(0)->GetState() != CPluginHost::kConnected; ++i)
            Update();
        EXPECT_EQ(driver.GetHost(0)->GetState(), CPluginHost::kConnected);
        return peer;
    }

    TempFolder temp;
    QString program;
    FakeLauncher launcher;
    RecordingMenus menus;
    FakePluginServices services;
    CPluginDriver driver{&launcher};
};

} // namespace

TEST_F(PluginDriverTest, NoPluginFolderMeansNoHostsAndNoMenu)
{
    Update();
    Update();
    EXPECT_FALSE(driver.HostsLoaded());
    EXPECT_EQ(driver.HostCount(), 0);
    EXPECT_TRUE(menus.added.empty());

    // The folder is looked for again at each servicing until a descriptor is there.
    QDir(temp.Path()).mkpath("Plugins");
    Update();
    EXPECT_FALSE(driver.HostsLoaded());
    AddPlugin("one.xml", Descriptor(FreePort()));
    Update();
    EXPECT_TRUE(driver.HostsLoaded());
    EXPECT_EQ(driver.HostCount(), 1);
}

TEST_F(PluginDriverTest, LoadsUpTo16HostsInNameOrder)
{
    // A broken descriptor keeps its place but gets no index, no launch and no menu.
    AddPlugin("a.xml", Descriptor(FreePort()));
    AddPlugin("B.XML", "<Settings>broken</Settings>");
    AddPlugin("c.xml", Descriptor(FreePort(), "False", "Embedded"));
    for (int i = 0; i < 15; ++i)
        AddPlugin(QString("z%1.xml").arg(i, 2, 10, QChar('0')), Descriptor(FreePort(), "False"));
    AddPlugin("readme.txt", "not a descriptor");
    QDir(temp.Path()).mkpath("Plugins/folder.xml");

    Update();
    ASSERT_TRUE(driver.HostsLoaded());
    ASSERT_EQ(driver.HostCount(), 16);
    EXPECT_EQ(driver.GetHost(0)->GetHostIndex(), 0);
    EXPECT_EQ(driver.GetHost(1)->GetState(), CPluginHost::kEmpty);
    EXPECT_EQ(driver.GetHost(1)->GetHostIndex(), -1);
    EXPECT_EQ(driver.GetHost(2)->GetHostIndex(), 1);
    EXPECT_EQ(driver.GetHost(15)->GetHostIndex(), 14);
    // Only the auto-start one was launched, with no owner; the embedded one keeps the pane's window.
    ASSERT_EQ(launcher.launches.size(), 1u);
    EXPECT_EQ(driver.GetHost(0)->GetState(), CPluginHost::kListening);
    EXPECT_EQ(driver.GetHost(2)->GetOwnerWindow(), 55u);
    ASSERT_EQ(menus.added.size(), 15u);
    EXPECT_EQ(menus.added[1].steps.at(1).commandId, 0xF1E20100u);
    EXPECT_EQ(driver.LastReportedGroup(), -1);
}

TEST_F(PluginDriverTest, ReportsGroupChangesAndOtherwisePolls)
{
    const int port = FreePort();
    AddPlugin("one.xml", Descriptor(port));
    Update(); // loads, nothing else
    auto peer = Connect(port);

    services.group = 3;
    services.groupName = "Protection";
    Update(); // the change is reported, no polling
    auto frame = peer->Reply();
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->type, PluginMessage::kGroupName);
    EXPECT_EQ(frame->payload, "Protection");
    EXPECT_EQ(driver.LastReportedGroup(), 3);

    // A change while the frame has no current group is remembered but not sent.
    services.group = 4;
    services.groupName.reset();
    Update();
    EXPECT_EQ(driver.LastReportedGroup(), 4);
    peer->Send(PluginMessage::kGet, "Mode");
    frame = peer->Reply();
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->type, PluginMessage::kValue);

    driver.NotifyPluginsCommand(0xF1E20000u);
    frame = peer->Reply();
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->type, PluginMessage::kMenuCommand);
    EXPECT_EQ(frame->payload, "/Settings/Morvex3/Menu/P/Go");
}

TEST_F(PluginDriverTest, TheHostsGoWithTheDocumentsModel)
{
    AddPlugin("one.xml", Descriptor(FreePort()));
    for (const bool noDocument : {true, false}) {
        SCOPED_TRACE(noDocument);
        services.model = true;
        Update();
        ASSERT_TRUE(driver.HostsLoaded());
        services.model = false;
        driver.UpdatePlugins(noDocument ? nullptr : &services);
        EXPECT_FALSE(driver.HostsLoaded());
        EXPECT_EQ(driver.HostCount(), 0);
    }
    EXPECT_EQ(menus.removed, 2);
    driver.NotifyPluginsCommand(0xF1E20000u); // nothing loaded: nothing to do
}

TEST_F(PluginDriverTest, AReleaseAskedForDuringARequestWaitsUntilItIsDone)
{
    const int port = FreePort();
    AddPlugin("one.xml", Descriptor(port));
    Update();
    auto peer = Connect(port);
    // The document closes while the plugin's set waits in its confirmation.
    services.duringCommit = [this] {
        services.model = false;
        driver.UpdatePlugins(&services);
        EXPECT_TRUE(driver.HostsLoaded());
    };
    peer->Send(PluginMessage::kValue, "Mode=On");
    EXPECT_TRUE(peer->ClosedWithin(1000));
    EXPECT_FALSE(driver.HostsLoaded());
    EXPECT_EQ(services.commits.size(), 1u);
}
