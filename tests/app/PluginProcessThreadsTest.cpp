// The test plugin, a program of its own, against the driver with a model read from the relay
// simulator: every request of the protocol, split and joined frames, a menu command that runs,
// and other local processes that try to connect.

#include "app/plugins/PluginDriver.h"

#include "FreshModelState.h"
#include "PluginTestSupport.h"
#include "comm/PortTestSupport.h"

#include "comm/AccessState.h"
#include "model/DeviceModelState.h"
#include "platform/ProgramFiles.h"

#include "RelayOnLine.h"
#include "Simulator.h"

#include <QDir>
#include <QProcess>

namespace {

constexpr const char* kRelay = R"({"identity": ["ZOLT 812"], "prompt": "plain",
  "items": [{"name": "Iset", "access": "R OpW", "range": "RANGE 0.05 40.00", "values": ["1.20", "4.00", "10.00"]},
            {"name": "Mode", "access": "R OpW", "range": "ENUM Off On Test", "values": ["Test"]},
            {"name": "Note", "access": "R W", "range": "STRING", "length": 40, "values": ["hello"]},
            {"name": "Status", "access": "R", "range": "STRING", "length": 10, "values": ["Ready"]}]})";

// Other processes are started detached: a QProcess child started the ordinary way is made with
// vfork, after which ThreadSanitizer takes the test for a forked child and lets it start no
// more threads.
bool StartDetached(const QString& program, const QString& argument)
{
    return QProcess::startDetached(program, {argument});
}

// Starts a stranger before the plugin, which waits a little before it connects.
class StrangerFirstLauncher : public IPluginLauncher {
public:
    explicit StrangerFirstLauncher(QString descriptor) : m_descriptor(std::move(descriptor)) {}
    std::optional<int64_t> Start(const QString& program, const QStringList& arguments, const QString& token) override
    {
        EXPECT_TRUE(StartDetached(program, m_descriptor));
        return m_plugin.Start(program, arguments, token);
    }

private:
    QString m_descriptor;
    CProcessLauncher m_plugin;
};

class PluginProcessThreads : public PortTest {
protected:
    FreshModelState freshState;

    void SetUp() override
    {
        PortTest::SetUp();
        CAccessState::Current().SetLevel(kAccessOperator);
        relay = StartRelayOnCom(QByteArray(kRelay));
        ASSERT_NE(relay, nullptr);
        ASSERT_TRUE(port.Open(u"COM7", 38400));
        for (const char* name : {"Iset", "Mode", "Note", "Status"}) {
            auto item = std::make_unique<CParameter>();
            item->ResetFlags();
            item->SetName(name);
            ASSERT_TRUE(item->ReadInfo(&port, 0, nullptr)) << name;
            services.items.push_back(std::move(item));
        }
        relay->Transcript().Clear();
        QDir(temp.Path()).mkpath("prog/Plugins");
        platform::CProgramFiles::SetProgramFolder(temp.File("prog"));
        pluginPort = FreePort();
    }
    void TearDown() override
    {
        driver.reset();
        platform::CProgramFiles::SetProgramFolder({});
        relay.reset();
        PortTest::TearDown();
    }

    // A descriptor for the test plugin with its script; its path.
    QString Descriptor(const QString& name, const std::string& script, const std::string& options = {})
    {
        const QString path = temp.File("prog/Plugins/" + name);
        const std::string test = " <Test><Script>" + script + "</Script><Report>" +
                                 ReportPath(name).toStdString() + "</Report>" + options + "</Test>\r\n";
        EXPECT_TRUE(WriteFile(path, DescriptorText(ZOLT_TEST_PLUGIN, pluginPort, "<TestPlugin><Run /></TestPlugin>",
                                                   "True", "Window", test)));
        return path;
    }
    QString ReportPath(const QString& descriptorName) { return temp.File(descriptorName + ".report"); }
    QStringList Report(const QString& descriptorName)
    {
        QFile file(ReportPath(descriptorName));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    bool RunUntil(const std::function<bool()>& done, uint32_t ms = 30000)
    {
        const uint32_t start = platform::TickCount();
        while (!done()) {
            if (platform::TicksElapsed(start, ms))
                return false;
            driver->UpdatePlugins(&services);
            platform::SleepMs(5);
        }
        return true;
    }
    CPluginHost& PluginHost() { return *driver->GetHost(0); }
    CParameter& Item(const char* name) { return *services.FindParamByName(Utf8ToUtf16(name)); }
    // Another local process that tries to connect to the plugin's port; what it saw.
    QString Intrude()
    {
        const QString descriptor = temp.File("intruder.xml.txt");
        const std::string test = " <Test><Script>intruder</Script><Report>" + ReportPath("intruder").toStdString() +
                                 "</Report></Test>\r\n";
        EXPECT_TRUE(WriteFile(descriptor, DescriptorText(ZOLT_TEST_PLUGIN, pluginPort, "", "True", "Window", test)));
        EXPECT_TRUE(StartDetached(ZOLT_TEST_PLUGIN, descriptor));
        // It reports its start and then either that it was refused, or that it connected and
        // what became of it.
        const auto finished = [&] {
            const QStringList seen = Report("intruder");
            return (seen.size() == 2 && seen[1] != "connected") || seen.size() >= 3;
        };
        EXPECT_TRUE(RunUntil(finished, 20000));
        const QStringList seen = Report("intruder");
        return seen.isEmpty() ? QString() : seen.last();
    }

    std::unique_ptr<sim::CSimulator> relay;
    FakePluginServices services;
    std::unique_ptr<CPluginDriver> driver = std::make_unique<CPluginDriver>();
    int pluginPort = 0;
};

} // namespace

TEST_F(PluginProcessThreads, TheTestPluginReadsAndSetsValuesAndRunsItsMenuCommand)
{
    Descriptor("test.xml", "serve");
    ASSERT_TRUE(RunUntil([&] { return driver->HostsLoaded(); }));
    ASSERT_TRUE(RunUntil([&] { return PluginHost().GetState() == CPluginHost::kConnected; }));
    // A second local process is refused while the plugin is connected.
    EXPECT_EQ(Intrude(), "refused");

    ASSERT_TRUE(RunUntil([&] { return Report("test.xml").contains("requests done"); }));
    services.group = 2;
    services.groupName = "Protection";
    driver->UpdatePlugins(&services);
    driver->NotifyPluginsCommand(0xF1E20000u);
    ASSERT_TRUE(RunUntil([&] { return Report("test.xml").contains("done"); }));
    ASSERT_TRUE(RunUntil([&] { return PluginHost().GetState() == CPluginHost::kLoaded; }));

    const QStringList report = Report("test.xml");
    for (const char* line : {"connected", "get Iset -> 6 Iset=1.20", "get Nothing -> 12", "get empty -> 12",
                             "get split -> 6 Mode=Test", "joined 1 -> 6 Iset=1.20", "joined 2 -> 6 Mode=Test",
                             "bad check -> none", "set Iset[1] -> 11", "set Note -> 11", "set Status -> 12",
                             "set no equals -> 12", "set Iset[9] -> 12", "group Protection",
                             "menu /Settings/Morvex3/Menu/TestPlugin/Run", "command Run -> 11", "done"})
        EXPECT_TRUE(report.contains(line)) << line << "\n" << report.join('\n').toStdString();
    EXPECT_EQ(Item("Iset").GetValueList().GetText(), u"1.20\r\n5.5\r\n10.00");
    EXPECT_EQ(Item("Note").GetValue(0), u"ran Run in Protection");
    EXPECT_TRUE(Item("Note").TestWriteFlags(kWriteChanged));
    EXPECT_EQ(Item("Status").GetValue(0), u"Ready");
    // Nothing the plugin did reached the relay by itself: the set values wait to be written.
    EXPECT_EQ(relay->Transcript().CommandCount(), 0);
}

TEST_F(PluginProcessThreads, AStrangerThatConnectsFirstIsClosedAndThePluginIsStillServed)
{
    Descriptor("test.xml", "serve", "<Token>True</Token><Delay>1500</Delay>");
    const QString stranger = temp.File("stranger.xml.txt");
    const std::string test = " <Test><Script>intruder</Script><Report>" + ReportPath("stranger").toStdString() +
                             "</Report></Test>\r\n";
    ASSERT_TRUE(WriteFile(stranger, DescriptorText(ZOLT_TEST_PLUGIN, pluginPort, "", "True", "Window", test)));
    StrangerFirstLauncher launcher(stranger);
    driver = std::make_unique<CPluginDriver>(&launcher);

    ASSERT_TRUE(RunUntil([&] { return Report("stranger").size() >= 3; }));
    EXPECT_EQ(Report("stranger").value(2), "closed");
    ASSERT_TRUE(RunUntil([&] { return Report("test.xml").contains("requests done"); }));
    EXPECT_TRUE(Report("test.xml").contains("get Iset -> 6 Iset=1.20"));
}
