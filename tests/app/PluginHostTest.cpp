// One plugin host against a plugin's end of the connection played by the test: loading and
// launching, the requests, the keep-alive, who may connect, menu commands and group names.

#include "app/plugins/PluginHost.h"

#include "FreshAccessState.h"
#include "PluginTestSupport.h"
#include "TempFolder.h"

#include "comm/AccessState.h"

#include <QRegularExpression>

namespace {

class PluginHostTest : public ::testing::Test {
protected:
    FreshAccessState freshState;

    void SetUp() override
    {
        CAccessState::Current().SetLevel(kAccessOperator);
        port = FreePort();
        program = temp.File("plugin.sh");
        ASSERT_TRUE(WriteFile(program, "#!/bin/sh\n"));
        descriptor = temp.File("plugin.xml");
        ASSERT_TRUE(WriteFile(descriptor, DescriptorText(program.toStdString(), port, "<Tools><Run /><Stop /></Tools>")));

        services.AddItem("Iset", u"1.20\r\n4.00\r\n10.00", 3);
        services.AddItem("Mode", u"Test", 1);
        services.AddItem("Note", u"hello", 40).SetElementCount(1); // a STRING: one element
        services.AddItem("Status", u"Ready", 1, kAccessReadOnly, false);
        services.AddItem("Curve", u"1", 1, kAccessConfigurator, false);
        services.AddItem("Locked", u"5", 1, kAccessOperator, false); // under the relay's write lock
        services.AddItem("Text", std::u16string(45000, u'\u20AC'), 1);
    }

    void Poll() { host.Poll(services); }
    bool LoadAndLaunch() { return host.Load(descriptor, 0) && host.Launch(0); }

    // A peer connected and, unless refused, taken by the host.
    std::unique_ptr<PluginPeer> Connect(bool expectServed = true)
    {
        auto peer = std::make_unique<PluginPeer>([this] { Poll(); });
        EXPECT_TRUE(peer->Connect(port));
        const uint32_t start = platform::TickCount();
        while (expectServed && host.GetState() != CPluginHost::kConnected && !platform::TicksElapsed(start, 2000))
            Poll();
        if (expectServed) {
            EXPECT_EQ(host.GetState(), CPluginHost::kConnected);
        }
        return peer;
    }

    CParameter& Item(const std::string& name) { return *services.FindParamByName(Utf8ToUtf16(name)); }

    TempFolder temp;
    FakeLauncher launcher;
    FakePluginServices services;
    CPluginHost host{launcher};
    int port = 0;
    QString program;
    QString descriptor;
};

} // namespace

TEST_F(PluginHostTest, LoadsAndLaunchesWithTheDescriptorAsItsOnlyArgument)
{
    ASSERT_TRUE(host.Load(descriptor, 77));
    EXPECT_EQ(host.GetState(), CPluginHost::kLoaded);
    EXPECT_EQ(host.GetProgramPath(), program);
    EXPECT_EQ(host.GetPort(), port);
    EXPECT_TRUE(host.IsAutoStart());
    EXPECT_FALSE(host.IsEmbedded());
    EXPECT_EQ(host.GetOwnerWindow(), 0u); // only an embedded plugin keeps the owner

    ASSERT_TRUE(host.Launch(0));
    EXPECT_EQ(host.GetState(), CPluginHost::kListening);
    ASSERT_EQ(launcher.launches.size(), 1u);
    EXPECT_EQ(launcher.launches[0].program, program);
    EXPECT_EQ(launcher.launches[0].arguments, QStringList{descriptor});
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{32}$").match(launcher.launches[0].token).hasMatch());
    ASSERT_TRUE(host.Launch(0));
    EXPECT_NE(launcher.launches[1].token, launcher.launches[0].token);

    ASSERT_TRUE(WriteFile(descriptor, DescriptorText(program.toStdString(), port, "", "False", "Embedded")));
    ASSERT_TRUE(host.Load(descriptor, 77));
    EXPECT_TRUE(host.IsEmbedded());
    EXPECT_EQ(host.GetOwnerWindow(), 77u);
    host.Reset();
    EXPECT_EQ(host.GetState(), CPluginHost::kEmpty);
    EXPECT_TRUE(host.GetProgramPath().isEmpty());
}

TEST_F(PluginHostTest, AnUnusableDescriptorIsNotLoaded)
{
    const std::string good = DescriptorText(program.toStdString(), port);
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"nine bytes", "<a>12345>"},
        {"over 32000 bytes", good + std::string(32001 - good.size(), ' ')},
        {"a program that is not there", DescriptorText(temp.File("gone").toStdString(), port)},
        {"a value missing", DescriptorText(program.toStdString(), port, "", "maybe")},
    };
    for (const auto& [what, text] : cases) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(WriteFile(descriptor, text));
        EXPECT_FALSE(host.Load(descriptor, 0));
        EXPECT_EQ(host.GetState(), CPluginHost::kEmpty);
        EXPECT_FALSE(host.Launch(0));
    }
    EXPECT_FALSE(host.Load(temp.File("missing.xml"), 0));
    ASSERT_TRUE(WriteFile(descriptor, good + std::string(32000 - good.size(), ' ')));
    EXPECT_TRUE(host.Load(descriptor, 0));
}

TEST_F(PluginHostTest, AFailedLaunchLeavesTheHostLoadedAndThePortClosed)
{
    for (const int badPort : {0, 70000}) {
        ASSERT_TRUE(WriteFile(descriptor, DescriptorText(program.toStdString(), badPort)));
        ASSERT_TRUE(host.Load(descriptor, 0));
        EXPECT_FALSE(host.Launch(0));
        EXPECT_EQ(host.GetState(), CPluginHost::kLoaded);
    }
    ASSERT_TRUE(WriteFile(descriptor, DescriptorText(program.toStdString(), port)));
    ASSERT_TRUE(host.Load(descriptor, 0));
    launcher.process.reset();
    EXPECT_FALSE(host.Launch(0));
    EXPECT_EQ(host.GetState(), CPluginHost::kLoaded);
    platform::CTcpSocket probe;
    EXPECT_FALSE(probe.Connect("127.0.0.1", static_cast<uint16_t>(port), 500));
}

TEST_F(PluginHostTest, AnswersGetsAndSets)
{
    ASSERT_TRUE(LoadAndLaunch());
    auto peer = Connect();
    const struct {
        uint8_t type;
        std::string payload;
        uint8_t reply;
        std::string replyPayload;
    } cases[] = {
        // A get gives the item's name and the first line of its value.
        {5, "Iset", 6, "Iset=1.20"},
        {5, "Nothing", 12, ""},
        {5, "", 12, ""},
        {5, std::string(33, 'a'), 12, ""},
        // A first line too long for a frame in UTF-8 (45000 x 3 bytes) is refused, not cut.
        {5, "Text", 12, ""},
        {6, "Iset[2]=7", 11, ""},
        {6, "Mode=Off", 11, ""},
        {6, "Iset[ 1]=4.5", 11, ""},
        {6, "Iset", 12, ""},
        {6, "Iset[3]=1", 12, ""},
        {6, "Iset[-1]=1", 12, ""},
        {6, "Iset[x]=1", 12, ""},
        {6, "Nothing=1", 12, ""},
        {6, "Status=1", 12, ""},  // read-only
        {6, "Curve=2", 12, ""},   // asks for the configurator level
        {6, "Locked=2", 12, ""},  // not writable at this level
        {6, "Note[1]=x", 12, ""}, // a STRING has element 0 only
        {6, "Note=a\r\nb", 12, ""},
        {6, std::string(901, 'a'), 12, ""},
        {6, "Note=a=b", 11, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.payload.substr(0, 20));
        peer->Send(c.type, c.payload);
        const auto reply = peer->Reply();
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ(reply->type, c.reply);
        EXPECT_EQ(reply->payload, c.replyPayload);
    }
    EXPECT_EQ(Item("Iset").GetValueList().GetText(), u"1.20\r\n4.5\r\n7");
    EXPECT_TRUE(Item("Iset").TestWriteFlags(kWriteChanged));
    EXPECT_FALSE(Item("Iset").TestReadFlags(kReadSynchronised));
    EXPECT_EQ(Item("Mode").GetValue(0), u"Off");
    EXPECT_EQ(Item("Note").GetValue(0), u"a=b");
    EXPECT_EQ(Item("Status").GetValue(0), u"Ready");
    EXPECT_EQ(services.commits.size(), 4u);

    // A set that the confirmation turns down is refused.
    services.acceptCommits = false;
    peer->Send(6, "Mode=On");
    EXPECT_EQ(peer->Reply()->type, 12);

    // The login level in force counts, not the one the item was described at.
    CAccessState::Current().SetLevel(kAccessUser);
    services.acceptCommits = true;
    peer->Send(6, "Mode=On");
    EXPECT_EQ(peer->Reply()->type, 12);
}

TEST_F(PluginHostTest, TakesFramesSplitOrJoinedAndIgnoresBadOnes)
{
    ASSERT_TRUE(LoadAndLaunch());
    auto peer = Connect();
    const std::string get = *EncodePluginFrame(5, "Mode");
    peer->SendRaw(get.substr(0, 2));
    EXPECT_FALSE(peer->Reply(100).has_value());
    peer->SendRaw(get.substr(2));
    EXPECT_EQ(peer->Reply()->payload, "Mode=Test");

    std::string bad = *EncodePluginFrame(5, "Iset");
    bad[bad.size() - 1] = static_cast<char>(bad.back() ^ 0x80);
    peer->SendRaw(bad + *EncodePluginFrame(42, "x") + get + *EncodePluginFrame(5, "Iset"));
    EXPECT_EQ(peer->Reply()->payload, "Mode=Test");
    EXPECT_EQ(peer->Reply()->payload, "Iset=1.20");
    EXPECT_FALSE(peer->Reply(200).has_value());
}

TEST_F(PluginHostTest, AKeepAliveByteOf255IsAnsweredBy0)
{
    ASSERT_TRUE(LoadAndLaunch());
    // The first keep-alive goes a second after the connection, at a tick count of 255xx; the
    // clock at half speed leaves it a fifth of a second to be sent in.
    platform::ScopedClockSpeed slow(0.5);
    platform::SetTickCount(25500 - 1000);
    auto peer = Connect();
    const auto alive = peer->Next(1500);
    ASSERT_TRUE(alive.has_value());
    ASSERT_EQ(alive->type, PluginMessage::kKeepAlive);
    ASSERT_EQ(alive->payload, std::string(1, '\xFF'));
    peer->Send(PluginMessage::kKeepAlive, std::string(1, '\0'));
    // Taken: no restart, and the next keep-alive follows a second later.
    const auto next = peer->Next(2500);
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(next->type, PluginMessage::kKeepAlive);
    EXPECT_EQ(launcher.launches.size(), 1u);
    EXPECT_EQ(host.GetState(), CPluginHost::kConnected);
}

TEST_F(PluginHostTest, AWrongOrMissingKeepAliveReplyStartsThePluginAgain)
{
    for (const bool answerWrong : {true, false}) {
        SCOPED_TRACE(answerWrong);
        launcher.launches.clear();
        ASSERT_TRUE(LoadAndLaunch());
        auto peer = Connect();
        {
            // 250 s to wait for the reply become two and a half.
            std::optional<platform::ScopedClockSpeed> fast;
            if (!answerWrong)
                fast.emplace(100);
            const auto alive = peer->Next(answerWrong ? 3000 : 50000);
            ASSERT_TRUE(alive.has_value());
            ASSERT_EQ(alive->type, PluginMessage::kKeepAlive);
            if (answerWrong)
                peer->Send(PluginMessage::kKeepAlive, alive->payload);
            const auto close = peer->Next(answerWrong ? 3000 : 1000000);
            ASSERT_TRUE(close.has_value());
            EXPECT_EQ(close->type, PluginMessage::kClose);
        }
        EXPECT_TRUE(peer->ClosedWithin(1000));
        EXPECT_EQ(launcher.launches.size(), 2u);
        EXPECT_EQ(host.GetState(), CPluginHost::kListening);
        host.Reset();
    }
}

TEST_F(PluginHostTest, EitherSideClosingEndsTheConnectionWithoutARestart)
{
    ASSERT_TRUE(LoadAndLaunch());
    auto peer = Connect();
    peer->Send(PluginMessage::kClose);
    EXPECT_TRUE(peer->ClosedWithin(1000));
    EXPECT_EQ(host.GetState(), CPluginHost::kLoaded);

    ASSERT_TRUE(host.Launch(0));
    peer = Connect();
    peer.reset();
    for (int i = 0; i < 100 && host.GetState() == CPluginHost::kConnected; ++i) {
        Poll();
        platform::SleepMs(2);
    }
    EXPECT_EQ(host.GetState(), CPluginHost::kLoaded);
    EXPECT_EQ(launcher.launches.size(), 2u);
}

TEST_F(PluginHostTest, OnlyTheLaunchedPluginIsServed)
{
    // The launched process is another one: the test's connection must bring the token.
    launcher.process = 999999999; // no such process
    ASSERT_TRUE(LoadAndLaunch());

    auto stranger = Connect(false);
    stranger->Send(PluginMessage::kGet, "Iset");
    EXPECT_TRUE(stranger->ClosedWithin(3000)); // closed unanswered once the first frame is no hello
    auto silent = Connect(false);
    EXPECT_TRUE(silent->ClosedWithin(3000)); // or when nothing comes for two seconds
    auto guesser = Connect(false);
    guesser->Send(PluginMessage::kHello, "0123456789abcdef0123456789abcdef");
    EXPECT_TRUE(guesser->ClosedWithin(1000));
    EXPECT_EQ(host.GetState(), CPluginHost::kListening);
    EXPECT_EQ(services.lookups, 0);

    auto plugin = Connect(false);
    plugin->Send(PluginMessage::kHello, launcher.launches[0].token.toStdString());
    plugin->Send(PluginMessage::kGet, "Iset");
    const auto reply = plugin->Reply();
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->payload, "Iset=1.20");
    EXPECT_EQ(host.GetState(), CPluginHost::kConnected);

    // While a plugin is served, nobody else can connect.
    platform::CTcpSocket second;
    EXPECT_FALSE(second.Connect("127.0.0.1", static_cast<uint16_t>(port), 500));
}

TEST_F(PluginHostTest, MenuCommandsAndGroupNamesReachAConnectedPlugin)
{
    ASSERT_TRUE(LoadAndLaunch());
    host.SetHostIndex(1);
    host.AddMenu(nullptr);
    // Not connected: nothing is sent, nothing fails.
    host.OnMenuCommand(0xF1E20101u);
    host.SendGroupName("Protection");

    auto peer = Connect();
    host.OnMenuCommand(0xF1E20101u);
    host.OnMenuCommand(0xF1E20001u); // another host's
    host.OnMenuCommand(0xF1E20105u); // no such entry
    host.OnMenuCommand(0x00000101u); // not a plugin command
    host.SendGroupName(std::string(33, 'g'));
    host.SendGroupName("Protection");
    auto frame = peer->Reply();
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->type, PluginMessage::kMenuCommand);
    EXPECT_EQ(frame->payload, "/Settings/Morvex3/Menu/Tools/Stop");
    frame = peer->Reply();
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->type, PluginMessage::kGroupName);
    EXPECT_EQ(frame->payload, "Protection");
    EXPECT_FALSE(peer->Reply(200).has_value());
}

TEST_F(PluginHostTest, ARequestWaitingInAConfirmationIsNotServedTwice)
{
    ASSERT_TRUE(LoadAndLaunch());
    auto peer = Connect();
    // The confirmation's message loop runs the frame's timer, which polls the host again.
    services.duringCommit = [this] { Poll(); };
    peer->SendRaw(*EncodePluginFrame(6, "Mode=On") + *EncodePluginFrame(6, "Mode=Off"));
    EXPECT_EQ(peer->Reply()->type, 11);
    EXPECT_EQ(peer->Reply()->type, 11);
    ASSERT_EQ(services.commits.size(), 2u);
    EXPECT_EQ(services.commits[0].text, u"On");
    EXPECT_EQ(services.commits[1].text, u"Off");
    EXPECT_EQ(Item("Mode").GetValue(0), u"Off");
}
