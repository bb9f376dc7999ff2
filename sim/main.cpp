// zolt-relaysim: one simulated relay on a loopback TCP port and/or a pseudo-terminal, for the demo
// and for manual checks. The tests drive the same library in-process.

#include "device/DeviceFixture.h"
#include "Simulator.h"
#include "stages/Iec103Stage.h"
#include "stages/SpaStage.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <poll.h>
#include <string>
#include <sys/signalfd.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* kDescription =
    "Serves one simulated relay over the text command protocol, or with --spa as a SPA-bus slave.\n"
    "When ready it prints one line per transport, \"tcp 127.0.0.1:<port>\" and \"pty <slave path>\",\n"
    "then serves until it is killed (SIGINT, SIGTERM) or reads the line \"stop\" on standard input.\n"
    "The end of standard input does not stop it.";

struct Options {
    QString device;
    std::optional<uint16_t> tcpPort;
    bool pty = false;
    std::vector<int> spaAddresses; // none: the plain text protocol
    std::optional<int> iec103Link;  // an IEC 60870-5-103 link in front of the SPA-bus slave
};

[[noreturn]] void Fail(const std::string& message, int code)
{
    std::fprintf(stderr, "zolt-relaysim: %s\n", message.c_str());
    std::exit(code);
}

std::vector<int> ParseSpaAddresses(const QString& text)
{
    std::vector<int> addresses;
    for (const QString& part : text.split(QLatin1Char(','))) {
        bool ok = false;
        const int address = part.trimmed().toInt(&ok);
        if (!ok || address < 1 || address > 899)
            Fail("--spa needs slave addresses from 1 to 899, separated by commas", 2);
        addresses.push_back(address);
    }
    return addresses;
}

Options ParseOptions(const QCoreApplication& app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(kDescription));
    parser.addHelpOption();
    const QCommandLineOption device(QStringLiteral("device"),
                                    QStringLiteral("The device fixture (JSON) describing the relay, "
                                                   "such as sim/devices/feeder-812.json. Required."),
                                    QStringLiteral("FILE"));
    const QCommandLineOption tcp(QStringLiteral("tcp"),
                                 QStringLiteral("Serve on 127.0.0.1 at PORT, one client after another; "
                                                "0 takes any free port."),
                                 QStringLiteral("PORT"));
    const QCommandLineOption pty(QStringLiteral("pty"),
                                 QStringLiteral("Serve on a new pseudo-terminal that a client opens as a "
                                                "serial line at the fixture's bit rate."));
    const QCommandLineOption spa(QStringLiteral("spa"),
                                 QStringLiteral("Answer as a SPA-bus slave at the slave addresses ADDR "
                                                "(1 to 899, separated by commas) instead of the plain "
                                                "text protocol."),
                                 QStringLiteral("ADDR[,ADDR...]"));
    const QCommandLineOption iec103(QStringLiteral("iec103"),
                                    QStringLiteral("Put an IEC 60870-5-103 link (FT1.2 frames) at link address "
                                                   "LINK (0 to 254) in front of the SPA-bus slave; needs --spa."),
                                    QStringLiteral("LINK"));
    parser.addOptions({device, tcp, pty, spa, iec103});
    parser.process(app);

    Options options;
    options.device = parser.value(device);
    options.pty = parser.isSet(pty);
    if (options.device.isEmpty())
        Fail("--device FILE is required (see --help)", 2);
    if (parser.isSet(tcp)) {
        bool ok = false;
        const uint port = parser.value(tcp).toUInt(&ok);
        if (!ok || port > 65535)
            Fail("--tcp needs a port number from 0 to 65535", 2);
        options.tcpPort = static_cast<uint16_t>(port);
    }
    if (parser.isSet(spa))
        options.spaAddresses = ParseSpaAddresses(parser.value(spa));
    if (parser.isSet(iec103)) {
        bool ok = false;
        const int link = parser.value(iec103).toInt(&ok);
        if (!ok || link < 0 || link > 254 || options.spaAddresses.empty())
            Fail("--iec103 needs a link address from 0 to 254, and --spa", 2);
        options.iec103Link = link;
    }
    if (!options.tcpPort.has_value() && !options.pty)
        Fail("give --tcp PORT, --pty or both (see --help)", 2);
    return options;
}

// Waits for "stop" on standard input or a termination signal.
void WaitForStop(int signalFd)
{
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {signalFd, POLLIN, 0}};
    std::string pending;
    for (;;) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if ((fds[1].revents & POLLIN) != 0)
            return;
        if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
            continue;
        char buffer[256];
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            fds[0].fd = -1; // no more control input: serve until killed
            continue;
        }
        pending.append(buffer, static_cast<size_t>(n));
        for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
            std::string line = pending.substr(0, end);
            while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
                line.pop_back();
            if (line == "stop")
                return;
            if (!line.empty())
                std::fprintf(stderr, "zolt-relaysim: unknown control line \"%s\" (only \"stop\")\n", line.c_str());
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    // The signals are taken through a descriptor, so every thread started later must block them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    const int signalFd = signalfd(-1, &signals, SFD_CLOEXEC);
    if (signalFd < 0)
        Fail("cannot watch for signals", 1);

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zolt-relaysim"));
    const Options options = ParseOptions(app);

    std::string error;
    std::optional<sim::CSimDevice> device = sim::LoadDeviceFixture(options.device, error);
    if (!device.has_value())
        Fail(error, 1);
    sim::CSimulator simulator(std::move(*device));
    simulator.Transcript().KeepTexts(false); // nobody reads it here, and the program may run for days
    if (options.iec103Link.has_value())
        simulator.AddFrontEnd(sim::MakeIec103FrontEnd({.linkAddress = *options.iec103Link}));
    if (!options.spaAddresses.empty())
        simulator.AddFrontEnd(sim::MakeSpaFrontEnd({.addresses = options.spaAddresses}));
    if (options.tcpPort.has_value()) {
        if (!simulator.StartTcp(*options.tcpPort))
            Fail("cannot listen on 127.0.0.1:" + std::to_string(*options.tcpPort), 1);
        std::printf("tcp 127.0.0.1:%u\n", static_cast<unsigned>(simulator.TcpPort()));
    }
    if (options.pty) {
        if (!simulator.StartPty())
            Fail("cannot make a pseudo-terminal", 1);
        std::printf("pty %s\n", simulator.PtyPath().c_str());
    }
    std::fflush(stdout);

    WaitForStop(signalFd);
    simulator.Stop();
    close(signalFd);
    return 0;
}
