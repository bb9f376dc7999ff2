// zolt-relaysim: one simulated relay on a loopback TCP port and/or a pseudo-terminal, for the demo
// and for manual checks. The tests drive the same library in-process.

#include "device/DeviceFixture.h"
#include "Simulator.h"
#include "stages/FaultOption.h"
#include "stages/Iec103Stage.h"
#include "stages/SpaStage.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <csignal>
#include <cstdio>
#include <poll.h>
#include <string>
#include <sys/signalfd.h>
#include <unistd.h>
#include <vector>

namespace {

// Ends with a heading because ParseOptions appends the list of fault kinds straight after it.
constexpr const char* kDescription =
    "Serves one simulated relay over the text command protocol, or as a SPA-bus slave (with --spa, or\n"
    "when the fixture gives \"spaAddresses\"). When ready it prints one line per transport,\n"
    "\"tcp 127.0.0.1:<port>\" and \"pty <slave path>\", and \"spa <addresses>\" for a SPA-bus slave,\n"
    "then serves until it is killed (SIGINT, SIGTERM) or reads the line \"stop\" on standard input.\n"
    "The end of standard input does not stop it.\n"
    "\n"
    "Faults (--fault, --chance), numbered by the commands, or for a SPA-bus slave by the bus requests:\n";

// The command line after checking. ParseOptions ends the program on a bad value, so the later code
// uses these fields without testing their ranges again.
struct Options {
    QString device;
    std::optional<uint16_t> tcpPort;
    bool pty = false;
    std::vector<int> spaAddresses; // none: the fixture's, or the plain text protocol
    std::optional<int> iec103Link;  // an IEC 60870-5-103 link in front of the SPA-bus slave
    uint32_t idleSeconds = 300;
    QStringList faults;
    QStringList chances;
    uint32_t seed = 1;
};

// Exit code 2 stands for a wrong command line, 1 for a fixture or system call that failed. As it
// does not return, callers may use an optional or a parsed value right after the test that calls
// it.
[[noreturn]] void Fail(const std::string& message, int code)
{
    std::fprintf(stderr, "zolt-relaysim: %s\n", message.c_str());
    std::exit(code);
}

// Spaces around an address are allowed. Splitting keeps empty parts, so "1,,2" or a trailing comma
// fails at the number conversion. Order and duplicates are kept.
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

// A whole number from `min` to `max` given once.
uint32_t NumberOption(const QCommandLineParser& parser, const QCommandLineOption& option, uint32_t min, uint32_t max,
                      const std::string& message)
{
    bool ok = false;
    // The conversion itself refuses an empty text, a sign of minus and values beyond 32 bits, so
    // the range test sees only real numbers.
    const uint value = parser.value(option).toUInt(&ok);
    if (!ok || value < min || value > max)
        Fail(message, 2);
    return value;
}

Options ParseOptions(const QCoreApplication& app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(kDescription) +
                                     QString::fromStdString(sim::FaultKindsHelp()));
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
    const QCommandLineOption idle(QStringLiteral("idle"),
                                  QStringLiteral("Hang up on a TCP client that has sent nothing for SECONDS "
                                                 "(default 300; 0: never), so that it cannot hold the line."),
                                  QStringLiteral("SECONDS"));
    const QCommandLineOption fault(QStringLiteral("fault"),
                                   QStringLiteral("Make the fault KIND (one of the faults above) on command N, counted from 1; "
                                                  "MS is the pause of the kinds that have one. May be repeated."),
                                   QStringLiteral("N:KIND[:MS]"));
    const QCommandLineOption chance(QStringLiteral("chance"),
                                    QStringLiteral("Make the fault KIND on each command with probability P "
                                                   "(0 to 1), drawn from --seed. May be repeated."),
                                    QStringLiteral("P:KIND[:MS]"));
    const QCommandLineOption seed(QStringLiteral("seed"),
                                  QStringLiteral("Seed of the chances (default 1); the same seed makes the same "
                                                 "faults on the same commands."),
                                  QStringLiteral("SEED"));
    parser.addOptions({device, tcp, pty, spa, iec103, idle, fault, chance, seed});
    // Handles --help and unknown options by itself and exits the program then, so the checks below
    // see only known options.
    parser.process(app);

    if (!parser.positionalArguments().isEmpty())
        Fail("unexpected argument \"" + parser.positionalArguments().front().toStdString() + "\" (see --help)", 2);
    // The parser's value() would quietly give the last of several values, so a repeated option is
    // refused here. The list leaves out --fault and --chance, which may be repeated, and --pty,
    // which has no value.
    for (const QCommandLineOption* once : {&device, &tcp, &spa, &iec103, &idle, &seed}) {
        if (parser.values(*once).size() > 1)
            Fail("--" + once->names().front().toStdString() + " is given more than once", 2);
    }

    Options options;
    options.device = parser.value(device);
    options.pty = parser.isSet(pty);
    if (options.device.isEmpty())
        Fail("--device FILE is required (see --help)", 2);
    // The optional tells "not given" from port 0, which asks for any free port. The cast loses
    // nothing because the range ends at 65535.
    if (parser.isSet(tcp))
        options.tcpPort = static_cast<uint16_t>(
            NumberOption(parser, tcp, 0, 65535, "--tcp needs a port number from 0 to 65535"));
    if (parser.isSet(spa))
        options.spaAddresses = ParseSpaAddresses(parser.value(spa));
    // Must come after --spa has been parsed, since it tests the addresses found there. Addresses
    // that only the fixture gives do not satisfy it, as the fixture is not loaded yet.
    if (parser.isSet(iec103)) {
        bool ok = false;
        const int link = parser.value(iec103).toInt(&ok);
        if (!ok || link < 0 || link > 254 || options.spaAddresses.empty())
            Fail("--iec103 needs a link address from 0 to 254, and --spa", 2);
        options.iec103Link = link;
    }
    if (parser.isSet(idle))
        options.idleSeconds = NumberOption(parser, idle, 0, 86400, "--idle needs a number of seconds from 0 to 86400");
    if (parser.isSet(seed))
        options.seed = NumberOption(parser, seed, 0, UINT32_MAX, "--seed needs a whole number from 0 to 4294967295");
    options.faults = parser.values(fault);
    options.chances = parser.values(chance);
    if (!options.tcpPort.has_value() && !options.pty)
        Fail("give --tcp PORT, --pty or both (see --help)", 2);
    return options;
}

// The faults of the command line: on the bus requests of a SPA-bus slave, else on the commands.
void PlanFaults(sim::CSimulator& simulator, const Options& options, bool spaBus)
{
    // One plan is filled, never both. The spaBus flag also goes to the parsers of the fault texts,
    // so a text is read for the same kind of numbering as the plan it ends up in.
    sim::CFaultPlan& plan = spaBus ? simulator.SpaFaults() : simulator.Faults();
    std::string error;
    for (const QString& text : options.faults) {
        const auto f = sim::ParseFaultOnCommand(text.toStdString(), spaBus, error);
        if (!f.has_value())
            Fail(error, 2);
        plan.OnCommand(f->number, f->fault);
    }
    // Each --chance gets its own seed, counting up in the order given: with --seed 7 the first
    // draws from 7 and the second from 8. Changing the order of the options therefore changes
    // which seed each one gets. At the largest seed the unsigned count wraps to 0.
    uint32_t seed = options.seed;
    for (const QString& text : options.chances) {
        const auto f = sim::ParseFaultByChance(text.toStdString(), spaBus, error);
        if (!f.has_value())
            Fail(error, 2);
        plan.ByChance(f->probability, seed++, f->fault);
    }
}

// Waits for "stop" on standard input or a termination signal.
void WaitForStop(int signalFd)
{
    // Both descriptors are watched by one poll without a timeout, so the main thread sleeps until
    // there is input or a signal.
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {signalFd, POLLIN, 0}};
    std::string pending;
    for (;;) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // Looked at before standard input, so a signal ends the wait even when control lines are
        // ready too. The signal is not read off the descriptor, as the caller stops the relay
        // next.
        if ((fds[1].revents & POLLIN) != 0)
            return;
        // A closed pipe may report POLLHUP without POLLIN. It has to reach the read below, which
        // finds the end of input; skipping it would make the loop spin.
        if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
            continue;
        char buffer[256];
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        // poll ignores an entry whose descriptor is negative and clears its revents. Left in
        // place, an ended input would be reported as ready again and again.
        if (n <= 0) {
            fds[0].fd = -1; // no more control input: serve until killed
            continue;
        }
        // A read may end in the middle of a line, so the rest waits here: "st" and then "op\n"
        // still make "stop". A line counts once its LF has arrived.
        pending.append(buffer, static_cast<size_t>(n));
        for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
            std::string line = pending.substr(0, end);
            // Trailing spaces and the CR of a CR LF are dropped, so "stop \r\n" counts as "stop";
            // leading spaces are not.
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

// Sets everything up before a transport starts: signals, options, fixture, fault plan, front ends.
// Only then does it listen, announce the transports and wait. Keep that order, so that the first
// client already meets the full configuration.
int main(int argc, char** argv)
{
    // The signals are taken through a descriptor, so every thread started later must block them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Blocking is what leaves the signals to the descriptor; unblocked, their default action would
    // end the process before simulator.Stop() runs. New threads inherit the mask of the thread
    // that starts them, so this comes before anything that may start one.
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
    // Taken before the device is moved into the simulator on the next line. Addresses from the
    // command line replace those of the fixture, they do not add to them. If both are empty the
    // relay speaks the plain text protocol.
    const std::vector<int> spaAddresses = options.spaAddresses.empty() ? device->spaAddresses : options.spaAddresses;
    sim::CSimulator simulator(std::move(*device));
    simulator.Transcript().KeepTexts(false); // nobody reads it here, and the program may run for days
    // The largest idle time, 86400 seconds, makes 86400000 milliseconds, which still fits in 32
    // bits.
    simulator.SetTcpIdleTimeout(options.idleSeconds * 1000);
    // Decided by the addresses in effect, so a fixture with SPA-bus addresses has its faults
    // numbered by bus requests even without --spa.
    PlanFaults(simulator, options, !spaAddresses.empty());
    // Added before the SPA-bus front end, because a session keeps the first added stage next to
    // the line: frames are handled first, and the SPA-bus slave sits above them.
    if (options.iec103Link.has_value())
        simulator.AddFrontEnd(sim::MakeIec103FrontEnd({.linkAddress = *options.iec103Link}));
    if (!spaAddresses.empty())
        simulator.AddFrontEnd(sim::MakeSpaFrontEnd({.addresses = spaAddresses}));
    if (options.tcpPort.has_value()) {
        if (!simulator.StartTcp(*options.tcpPort, error))
            Fail("cannot listen on 127.0.0.1:" + std::to_string(*options.tcpPort) + ": " + error, 1);
        // Prints the port actually bound, which a caller that asked for port 0 has no other way to
        // learn from this output.
        std::printf("tcp 127.0.0.1:%u\n", static_cast<unsigned>(simulator.TcpPort()));
    }
    if (options.pty) {
        if (!simulator.StartPty())
            Fail("cannot make a pseudo-terminal", 1);
        std::printf("pty %s\n", simulator.PtyPath().c_str());
    }
    if (!spaAddresses.empty()) {
        std::string list;
        for (const int address : spaAddresses)
            list += (list.empty() ? "" : ",") + std::to_string(address);
        std::printf("spa %s\n", list.c_str());
    }
    // Standard output to a pipe is buffered in full, so without the flush a program waiting for
    // these lines would see nothing while WaitForStop blocks.
    std::fflush(stdout);

    WaitForStop(signalFd);
    // Reached after "stop", after a signal and after a failed poll alike; each of them ends with
    // exit code 0.
    simulator.Stop();
    close(signalFd);
    return 0;
}
