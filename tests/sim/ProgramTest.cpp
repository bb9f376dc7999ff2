// The zolt-relaysim program, started as a child process as a user or the demo starts it.

#include "TempFolder.h"
#include "TestClient.h"

#include "stages/FaultOption.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Both paths are fixed at build time by macros; the fixture's name is joined to its folder as
// adjacent string literals.
const QString kProgram = QStringLiteral(ZOLT_RELAYSIM_PROGRAM);
const QString kFeeder = QStringLiteral(ZOLT_SIM_DEVICES_DIR "/feeder-812.json");

// Waits for a whole line and returns it without its line end. The line may already be buffered,
// since two lines can arrive together, so canReadLine is asked before waiting. The 10 seconds
// start again with each piece of output; when they run out, or the process ends, whatever is
// buffered is returned, possibly an empty string, and the caller's check on the text fails.
std::string ReadLine(QProcess& process)
{
    while (!process.canReadLine() && process.waitForReadyRead(10000)) {
    }
    return process.readLine().trimmed().toStdString();
}

TEST(RelaySimProgram, PrintsOneLinePerTransportAndServesUntilStop)
{
    QProcess process;
    process.start(kProgram, {QStringLiteral("--device"), kFeeder, QStringLiteral("--tcp"), QStringLiteral("0"),
                             QStringLiteral("--pty")});
    ASSERT_TRUE(process.waitForStarted(10000));

    const std::string tcpLine = ReadLine(process);
    // Port 0 was asked for, so the printed line is the only place to learn the real port. The
    // anchors also refuse anything before or after it.
    const auto tcp = QRegularExpression(QStringLiteral("^tcp 127\\.0\\.0\\.1:(\\d+)$")).match(QString::fromStdString(tcpLine));
    ASSERT_TRUE(tcp.hasMatch()) << tcpLine;
    const std::string ptyLine = ReadLine(process);
    // Searching backwards from position 0 can match only at the start, so this is a "starts with"
    // test.
    ASSERT_EQ(ptyLine.rfind("pty /dev/pts/", 0), 0u) << ptyLine;

    const std::string answer = "v\r\nZOLT 812 Feeder protection relay\r\nFirmware V6.2.1 2021-03-18\r\n\r\n> ";
    auto client = CTestClient::Tcp(static_cast<uint16_t>(tcp.captured(1).toUInt()));
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->Ask("v\r\n"), answer);
    // Dropping the 4 characters of "pty " leaves the path of the slave side, which the client
    // opens like a serial port.
    auto serial = CTestClient::Serial(ptyLine.substr(4), 38400);
    ASSERT_NE(serial, nullptr);
    EXPECT_EQ(serial->Ask("v\r\n"), answer);

    // An unknown control line is reported on standard error and must not end the program or keep
    // it from reading the "stop" that follows.
    process.write("status\n");
    process.write("stop\n");
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_TRUE(process.readAllStandardError().contains("unknown control line \"status\""));
}

TEST(RelaySimProgram, EndOfInputKeepsItServingAndATerminationStopsIt)
{
    QProcess process;
    process.start(kProgram, {QStringLiteral("--device"), kFeeder, QStringLiteral("--tcp"), QStringLiteral("0")});
    ASSERT_TRUE(process.waitForStarted(10000));
    const std::string tcpLine = ReadLine(process);
    ASSERT_EQ(tcpLine.rfind("tcp 127.0.0.1:", 0), 0u) << tcpLine;
    process.closeWriteChannel();
    // Success here is the timeout: the program must still be running 300 ms after its input
    // closed, as when it is started with no terminal to type on.
    EXPECT_FALSE(process.waitForFinished(300));
    auto client = CTestClient::Tcp(static_cast<uint16_t>(std::stoi(tcpLine.substr(14))));
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->Ask("\r\n"), "\r\n\r\n> ");
    // On Unix this sends SIGTERM. A process killed by the signal would be reported as a crash, so
    // the normal exit with code 0 checked below shows that the program catches it and shuts down
    // by itself.
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
}

TEST(RelaySimProgram, AnswersAsABusSlaveAtTheAddressesGiven)
{
    QProcess process;
    process.start(kProgram, {QStringLiteral("--device"), kFeeder, QStringLiteral("--tcp"), QStringLiteral("0"),
                             QStringLiteral("--spa"), QStringLiteral("3,7")});
    ASSERT_TRUE(process.waitForStarted(10000));
    const std::string tcpLine = ReadLine(process);
    ASSERT_EQ(tcpLine.rfind("tcp 127.0.0.1:", 0), 0u) << tcpLine;
    auto client = CTestClient::Tcp(static_cast<uint16_t>(std::stoi(tcpLine.substr(14))));
    ASSERT_NE(client, nullptr);
    // The last two hex digits are the exclusive-or of the characters up to and including the
    // colon: 3E, 37, 52, 46 and 3A give 27. The reply is summed the same way, so changing the
    // address or the text in this test means working out both checksums again.
    ASSERT_TRUE(client->Send(">7RF:27\r"));
    EXPECT_EQ(client->ReadUntil("\r\n", 20000), "\n<7D:ZOLT 812 Feeder protection relay:2C\r\n");
    process.write("stop\n");
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitCode(), 0);
}

TEST(RelaySimProgram, HelpExplainsEveryOption)
{
    QProcess process;
    process.start(kProgram, {QStringLiteral("--help")});
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitCode(), 0);
    const QString help = QString::fromUtf8(process.readAllStandardOutput());
    // Only fragments are compared, so the wording around them may change, but renaming an option
    // or its placeholder, or altering the form of a printed line, has to be followed here.
    for (const char* text : {"--device <FILE>", "--tcp <PORT>", "--pty", "--spa <ADDR[,ADDR...]>", "--iec103 <LINK>", "--help",
                             "--idle <SECONDS>", "--fault <N:KIND[:MS]>", "--chance <P:KIND[:MS]>", "--seed <SEED>",
                             "any free port", "\"stop\"", "spaAddresses",
                             "tcp 127.0.0.1:<port>", "pty <slave path>", "spa <addresses>"})
        EXPECT_TRUE(help.contains(QLatin1String(text))) << text;
    // Every fault kind, with its pause where it has one.
    for (const sim::FaultKindName& name : sim::FaultKindNames())
        EXPECT_TRUE(help.contains(QString::fromLatin1(name.name) + (name.takesMs ? ":<ms>" : " "))) << name.name;
}

// A relay that starts and prints its lines, and a TCP client on it.
class RunningRelay {
public:
    // The arguments must include --tcp, because the first line printed is taken as the TCP one.
    // Only that line is read; later ones, such as "spa 1", stay buffered for the test to read
    // through Process(). The checks are EXPECT because an ASSERT returns from its function and
    // cannot be used in a constructor.
    explicit RunningRelay(QStringList arguments)
    {
        m_process.start(kProgram, arguments);
        EXPECT_TRUE(m_process.waitForStarted(10000));
        const std::string line = ReadLine(m_process);
        EXPECT_EQ(line.rfind("tcp 127.0.0.1:", 0), 0u) << line;
        // std::stoi throws when it finds no digits, so a missing or short line leaves the port at
        // 0 and the failed check above tells the story.
        m_port = line.size() > 14 ? static_cast<uint16_t>(std::stoi(line.substr(14))) : 0;
    }
    // Ends the child in the orderly way and waits, so that it is normally gone, and its port free,
    // before QProcess is destroyed.
    ~RunningRelay()
    {
        m_process.write("stop\n");
        m_process.waitForFinished(10000);
    }
    uint16_t Port() const { return m_port; }
    QProcess& Process() { return m_process; }

private:
    QProcess m_process;
    uint16_t m_port = 0;
};

TEST(RelaySimProgram, MakesTheFaultsOfItsCommandLine)
{
    const std::string answer = "v\r\nZOLT 812 Feeder protection relay\r\nFirmware V6.2.1 2021-03-18\r\n\r\n> ";
    // Numbered faults count the commands from 1, while a chance of 1 strikes whenever it is drawn.
    // Command 2 has no fault of its own, so it shows the delay alone.
    RunningRelay relay({QStringLiteral("--device"), kFeeder, QStringLiteral("--tcp"), QStringLiteral("0"),
                        QStringLiteral("--fault"), QStringLiteral("1:silence"), QStringLiteral("--fault"),
                        QStringLiteral("3:no-echo"), QStringLiteral("--chance"), QStringLiteral("1:delay:300")});
    auto client = CTestClient::Tcp(relay.Port());
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(client->Send("v\r\n"));
    // 800 ms is well past the 300 ms delay, so an empty read means silence and not a late answer.
    EXPECT_EQ(client->ReadFor(800), "");                       // 1: silence
    EXPECT_EQ(client->Ask("v\r\n"), answer);                   // 2: late, but whole
    // The echo "v\r\n" is 3 characters, so the expected reply is the same answer with those cut
    // off.
    EXPECT_EQ(client->Ask("v\r\n"), answer.substr(3));         // 3: no echo
}

TEST(RelaySimProgram, AFixtureOfASpaBusSlaveIsServedAsOne)
{
    RunningRelay relay({QStringLiteral("--device"), QStringLiteral(ZOLT_SIM_DEVICES_DIR "/bay-spa-9600.json"),
                        QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--fault"),
                        QStringLiteral("2:wrong-checksum")});
    // The constructor has taken the TCP line, so this is the second one. No --spa was given: the
    // slave address comes from the fixture.
    EXPECT_EQ(ReadLine(relay.Process()), "spa 1");
    auto client = CTestClient::Tcp(relay.Port());
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(client->Send(">1RF:21\r"));
    EXPECT_EQ(client->ReadUntil("\r\n", 20000), "\n<1D:ZOLT 812 Feeder protection relay:2A\r\n");
    // The same request again, now as command 2, the one the fault names. The right checksum is 2A,
    // as in the first reply, and 2B must arrive with the text unchanged.
    ASSERT_TRUE(client->Send(">1RF:21\r"));
    // The checksum one off.
    EXPECT_EQ(client->ReadUntil("\r\n", 20000), "\n<1D:ZOLT 812 Feeder protection relay:2B\r\n");
}

// A client that connected and never sent used to hold the only line for ever.
TEST(RelaySimProgram, ASilentTcpClientIsHungUpOnAfterTheIdleTime)
{
    RunningRelay relay({QStringLiteral("--device"), kFeeder, QStringLiteral("--tcp"), QStringLiteral("0"),
                        QStringLiteral("--idle"), QStringLiteral("1")});
    auto silent = CTestClient::Tcp(relay.Port());
    ASSERT_NE(silent, nullptr);
    auto next = CTestClient::Tcp(relay.Port());  // waits behind the silent one
    ASSERT_NE(next, nullptr);
    // This has to come before the checks on the silent client: the second client is served only
    // after the first has been hung up on, so its answer shows that the one-second idle time has
    // passed.
    EXPECT_EQ(next->Ask("\r\n"), "\r\n\r\n> ");
    EXPECT_EQ(silent->ReadFor(200), "");
    EXPECT_TRUE(silent->PeerClosed());
}

// Another program on the port: the reason is said.
TEST(RelaySimProgram, SaysWhyItCannotListen)
{
    // Keeps its port until the end of the test, so the second program is certain to find it taken.
    RunningRelay first({QStringLiteral("--device"), kFeeder, QStringLiteral("--tcp"), QStringLiteral("0")});
    QProcess second;
    second.start(kProgram, {QStringLiteral("--device"), kFeeder, QStringLiteral("--tcp"), QString::number(first.Port())});
    ASSERT_TRUE(second.waitForFinished(10000));
    // Code 1 is for a start that fails although the command line is right; a wrong command line
    // gives 2, as RefusesAWrongStart checks.
    EXPECT_EQ(second.exitCode(), 1);
    EXPECT_TRUE(second.readAllStandardError().contains(
        QByteArray("cannot listen on 127.0.0.1:") + QByteArray::number(first.Port()) + ": Address already in use"));
}

// ./run demo on a build folder whose program only notes that it was started.
class Demo {
public:
    // Lays out a build folder as the demo script expects it: sim/zolt-relaysim is a link to the
    // real simulator, while src/Zoltcfg is a small shell script standing in for the program, so no
    // window opens and its start leaves a trace that can be read.
    Demo()
    {
        QDir(m_build.Path()).mkpath(QStringLiteral("sim"));
        QDir(m_build.Path()).mkpath(QStringLiteral("src"));
        QFile::link(kProgram, m_build.File(QStringLiteral("sim/zolt-relaysim")));
        QFile program(m_build.File(QStringLiteral("src/Zoltcfg")));
        EXPECT_TRUE(program.open(QIODevice::WriteOnly));
        // It notes its arguments and whether it was to connect as it starts.
        program.write("#!/bin/sh\nprintf '%s\\n' \"$@\" \"connect=$ZOLT_CONNECT_AT_START\" >\"$(dirname \"$0\")/started\"\n");
        // Closing writes out the buffered text, and Linux refuses to execute a file that is still
        // open for writing.
        program.close();
        // A newly created file is not executable, and the demo could not start it without the
        // owner's execute right.
        program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Runs the script to its end and returns its exit code, keeping both outputs for Out() and
    // Err(), which are empty until then. The "started" file is not removed between runs, so use a
    // new Demo for each run whose start is to be checked.
    int Run(const QString& fixture)
    {
        QProcess demo;
        demo.start(QStringLiteral("bash"), {QStringLiteral(ZOLT_SIM_DEVICES_DIR "/../../.ci/demo.sh"), m_build.Path(), fixture});
        EXPECT_TRUE(demo.waitForFinished(30000));
        m_out = demo.readAllStandardOutput().toStdString();
        m_err = demo.readAllStandardError().toStdString();
        return demo.exitCode();
    }
    bool ProgramStarted() const { return QFile::exists(m_build.File(QStringLiteral("src/started"))); }
    // The program's arguments, one a line, and the line "connect=" with the connect switch.
    std::string ProgramNotes() const
    {
        QFile notes(m_build.File(QStringLiteral("src/started")));
        // Empty when the program was never started, so a comparison with the expected notes fails
        // instead of the read.
        return notes.open(QIODevice::ReadOnly) ? notes.readAll().toStdString() : std::string();
    }
    const std::string& Out() const { return m_out; }
    const std::string& Err() const { return m_err; }

private:
    TempFolder m_build;
    std::string m_out;
    std::string m_err;
};

// The demo used to start the program beside a simulator that had failed.
TEST(RelaySimProgram, TheDemoStopsWhenTheSimulatorDoesNotStart)
{
    Demo demo;
    EXPECT_EQ(demo.Run(QStringLiteral("/nonexistent/relay.json")), 1);
    EXPECT_NE(demo.Err().find("zolt-relaysim: /nonexistent/relay.json: cannot be read"), std::string::npos) << demo.Err();
    // The exit code alone would not show this: the script could report the failure and still have
    // launched the program.
    EXPECT_FALSE(demo.ProgramStarted());
}

TEST(RelaySimProgram, TheDemoServesABusRelayAsASpaBusSlave)
{
    Demo demo;
    EXPECT_EQ(demo.Run(QStringLiteral(ZOLT_SIM_DEVICES_DIR "/bay-spa-9600.json")), 0) << demo.Err();
    EXPECT_TRUE(demo.ProgramStarted());
    EXPECT_NE(demo.Out().find("  SPA-bus slave at 1\n"), std::string::npos) << demo.Out();
    EXPECT_NE(demo.Out().find("  tcp 127.0.0.1:"), std::string::npos) << demo.Out();
    // The program is given the relay's TCP port and connects at once.
    const size_t at = demo.Out().find("  tcp 127.0.0.1:");
    ASSERT_NE(at, std::string::npos);
    const std::string port = demo.Out().substr(at + 16, demo.Out().find('\n', at) - at - 16);
    EXPECT_EQ(demo.ProgramNotes(), "-ip127.0.0.1\n-port" + port + "\nconnect=1\n") << demo.Out();
}

TEST(RelaySimProgram, RefusesAWrongStart)
{
    struct Case {
        QStringList arguments;
        // 2 when the command line itself is refused, 1 when it is accepted but the fixture cannot
        // be read.
        int exitCode;
        const char* message;
    };
    // Each command line has a single thing wrong, so the message can come from no other check.
    // Some sit just past a limit, such as slave address 900 where 899 is the highest; link address
    // 1 is within its range and is refused only because --spa is absent.
    const Case cases[] = {
        {{QStringLiteral("--tcp"), QStringLiteral("0")}, 2, "--device FILE is required"},
        {{QStringLiteral("--device"), kFeeder}, 2, "give --tcp PORT, --pty or both"},
        {{QStringLiteral("--device"), kFeeder, QStringLiteral("--tcp"), QStringLiteral("70000")}, 2,
         "--tcp needs a port number from 0 to 65535"},
        {{QStringLiteral("--device"), kFeeder, QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--spa"),
          QStringLiteral("3,900")},
         2, "--spa needs slave addresses from 1 to 899, separated by commas"},
        {{QStringLiteral("--device"), kFeeder, QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--iec103"),
          QStringLiteral("1")},
         2, "--iec103 needs a link address from 0 to 254, and --spa"},
        {{QStringLiteral("--device"), QStringLiteral("/nonexistent/relay.json"), QStringLiteral("--tcp"),
          QStringLiteral("0")},
         1, "/nonexistent/relay.json: cannot be read"},
        // What used to be taken without a word.
        {{QStringLiteral("--device"), kFeeder, QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("extra")}, 2,
         "unexpected argument \"extra\""},
        {{QStringLiteral("--device"), kFeeder, QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--tcp"),
          QStringLiteral("0")},
         2, "--tcp is given more than once"},
        {{QStringLiteral("--device"), kFeeder, QStringLiteral("--device"), kFeeder, QStringLiteral("--pty")}, 2,
         "--device is given more than once"},
        // Faults asked for on the command line.
        {{QStringLiteral("--device"), kFeeder, QStringLiteral("--pty"), QStringLiteral("--fault"), QStringLiteral("0:silence")},
         2, "--fault needs a command number from 1, not \"0\""},
        {{QStringLiteral("--device"), kFeeder, QStringLiteral("--pty"), QStringLiteral("--fault"), QStringLiteral("2:hush")},
         2, "unknown fault \"hush\" (see --help)"},
        {{QStringLiteral("--device"), kFeeder, QStringLiteral("--pty"), QStringLiteral("--fault"), QStringLiteral("2")}, 2,
         "--fault needs the form <n>:<kind>[:<ms>]"},
        {{QStringLiteral("--device"), kFeeder, QStringLiteral("--pty"), QStringLiteral("--fault"),
          QStringLiteral("2:no-echo:50")},
         2, "the fault \"no-echo\" takes no pause"},
        {{QStringLiteral("--device"), kFeeder, QStringLiteral("--pty"), QStringLiteral("--fault"),
          QStringLiteral("2:delay:x")},
         2, "the pause of \"delay\" must be 0 to 600000 ms"},
        {{QStringLiteral("--device"), kFeeder, QStringLiteral("--pty"), QStringLiteral("--fault"), QStringLiteral("1:no-ack")},
         2, "the fault \"no-ack\" is not one of the text protocol (only with --spa)"},
        {{QStringLiteral("--device"), kFeeder, QStringLiteral("--pty"), QStringLiteral("--spa"), QStringLiteral("3"),
          QStringLiteral("--fault"), QStringLiteral("1:no-echo")},
         2, "the fault \"no-echo\" is not one of a SPA-bus slave"},
        {{QStringLiteral("--device"), kFeeder, QStringLiteral("--pty"), QStringLiteral("--chance"),
          QStringLiteral("1.5:silence")},
         2, "--chance needs a probability from 0 to 1, not \"1.5\""},
        {{QStringLiteral("--device"), kFeeder, QStringLiteral("--pty"), QStringLiteral("--seed"), QStringLiteral("-1")}, 2,
         "--seed needs a whole number from 0 to 4294967295"},
    };
    for (const Case& c : cases) {
        QProcess process;
        process.start(kProgram, c.arguments);
        // A command line accepted by mistake would leave the program serving, so it shows up here
        // as a timeout, which ends the whole test and leaves the remaining cases unrun.
        ASSERT_TRUE(process.waitForFinished(10000));
        EXPECT_EQ(process.exitCode(), c.exitCode) << c.message;
        EXPECT_TRUE(process.readAllStandardError().contains(c.message)) << c.message;
        // Standard output is where callers read the transport lines, so a refused start must leave
        // it empty and put its reason on standard error.
        EXPECT_TRUE(process.readAllStandardOutput().isEmpty()) << c.message;
    }
}

} // namespace
