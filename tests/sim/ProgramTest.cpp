// The zolt-relaysim program, started as a child process as a user or the demo starts it.

#include "TestClient.h"

#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

const QString kProgram = QStringLiteral(ZOLT_RELAYSIM_PROGRAM);
const QString kFeeder = QStringLiteral(ZOLT_SIM_DEVICES_DIR "/feeder-812.json");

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
    const auto tcp = QRegularExpression(QStringLiteral("^tcp 127\\.0\\.0\\.1:(\\d+)$")).match(QString::fromStdString(tcpLine));
    ASSERT_TRUE(tcp.hasMatch()) << tcpLine;
    const std::string ptyLine = ReadLine(process);
    ASSERT_EQ(ptyLine.rfind("pty /dev/pts/", 0), 0u) << ptyLine;

    const std::string answer = "v\r\nZOLT 812 Feeder protection relay\r\nFirmware V6.2.1 2021-03-18\r\n\r\n> ";
    auto client = CTestClient::Tcp(static_cast<uint16_t>(tcp.captured(1).toUInt()));
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->Ask("v\r\n"), answer);
    auto serial = CTestClient::Serial(ptyLine.substr(4), 38400);
    ASSERT_NE(serial, nullptr);
    EXPECT_EQ(serial->Ask("v\r\n"), answer);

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
    EXPECT_FALSE(process.waitForFinished(300));
    auto client = CTestClient::Tcp(static_cast<uint16_t>(std::stoi(tcpLine.substr(14))));
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->Ask("\r\n"), "\r\n\r\n> ");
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
    for (const char* text : {"--device <FILE>", "--tcp <PORT>", "--pty", "--spa <ADDR[,ADDR...]>", "--iec103 <LINK>", "--help",
                             "any free port", "\"stop\"",
                             "tcp 127.0.0.1:<port>", "pty <slave path>"})
        EXPECT_TRUE(help.contains(QLatin1String(text))) << text;
}

TEST(RelaySimProgram, RefusesAWrongStart)
{
    struct Case {
        QStringList arguments;
        int exitCode;
        const char* message;
    };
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
    };
    for (const Case& c : cases) {
        QProcess process;
        process.start(kProgram, c.arguments);
        ASSERT_TRUE(process.waitForFinished(10000));
        EXPECT_EQ(process.exitCode(), c.exitCode) << c.message;
        EXPECT_TRUE(process.readAllStandardError().contains(c.message)) << c.message;
        EXPECT_TRUE(process.readAllStandardOutput().isEmpty()) << c.message;
    }
}

} // namespace
