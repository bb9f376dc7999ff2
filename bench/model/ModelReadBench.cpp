// How long reading a whole device model takes against how long its bytes need on the line. The
// relay simulator serves a large fixture relay with its line paced at a bit rate (8N1) and a reply
// delay before every answer; the model is read as connecting reads a new relay (language, menu,
// every group, the linking pass). For each rate the program prints the total time, the bytes each
// way, the wire time those bytes need, the relay's reply delays, and total / (wire + delays); then
// where the rest went: the program's turnarounds (from an answer's last byte on the line to the
// next command's first) and what is left, the simulated relay's own time.
//
//   bench_model [--rates 9600,38400,115200] [--line tcp|pty] [--delay MS] [--fixture FILE]
//   bench_model read RATE [--line tcp|pty] [--delay MS] [--fixture FILE]   one read, one line

#include "comm/AccessState.h"
#include "comm/ComPort.h"
#include "comm/TcpPort.h"
#include "common/Host.h"
#include "model/Device.h"
#include "model/GroupTypeRegistry.h"
#include "model/ParamGroup.h"
#include "platform/Clock.h"
#include "platform/Locale.h"
#include "platform/PortNameMap.h"

#include "device/DeviceFixture.h"
#include "Simulator.h"

// The read as the model's tests make it.
#include "../../tests/model/WholeModelRead.h"

#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// The serial port the pseudo-terminal stands in for.
constexpr int kRelayCom = 7;
constexpr int kBitsPerByte = 10; // 8N1: start, eight data bits, stop

struct Options {
    std::vector<uint32_t> rates{9600, 38400, 115200};
    bool tcp = true;
    uint32_t delayMs = 5;
    std::string fixture = std::string(ZOLT_SIM_DEVICES_DIR) + "/station-large.json";
    bool single = false;
};

struct Figures {
    bool ok = false;
    double totalS = 0;
    std::size_t sent = 0;      // bytes the program sent
    std::size_t received = 0;  // bytes the relay sent
    std::size_t commands = 0;
    int groups = 0;
    int items = 0;
    // The program's turnarounds: from the last byte of an answer on the line to the first byte
    // of the next command.
    double turnaroundS = 0;
    double longestTurnaroundMs = 0;
    std::size_t turnarounds = 0;
};

void MeasureTurnarounds(const std::vector<sim::CTranscript::Chunk>& chunks, Figures& figures)
{
    using Direction = sim::CTranscript::Direction;
    for (std::size_t i = 1; i < chunks.size(); ++i) {
        if (chunks[i].direction != Direction::Received || chunks[i - 1].direction != Direction::Sent)
            continue;
        const double gap = std::chrono::duration<double>(chunks[i].at - chunks[i - 1].at).count();
        figures.turnaroundS += gap;
        figures.longestTurnaroundMs = std::max(figures.longestTurnaroundMs, gap * 1000.0);
        ++figures.turnarounds;
    }
}

void SetDefaultTimeouts(CComPort& port)
{
    // The communication settings' defaults: response 8 s, silence 10 s, message 100 s.
    CComPort::PortSettings& settings = port.Settings();
    settings.responseTimeoutMs = 8000;
    settings.silenceTimeoutMs = 10000;
    settings.messageTimeoutMs = 100000;
}

std::optional<Figures> ReadAtRate(const Options& options, uint32_t rate)
{
    std::string error;
    std::optional<sim::CSimDevice> device = sim::LoadDeviceFixture(QString::fromStdString(options.fixture), error);
    if (!device) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return std::nullopt;
    }
    device->line = {rate, 8, platform::SerialParity::None, 1};
    device->pace = true;
    device->replyDelayMs = options.delayMs;
    sim::CSimulator relay(std::move(*device));

    std::unique_ptr<CComPort> port;
    if (options.tcp) {
        if (!relay.StartTcp(0))
            return std::nullopt;
        auto tcp = std::make_unique<CTcpPort>();
        tcp->Settings().networkAddress = u"127.0.0.1";
        tcp->Settings().networkPort = std::to_string(relay.TcpPort());
        port = std::move(tcp);
    } else {
        if (!relay.StartPty())
            return std::nullopt;
        platform::CPortNameMap::Current().SetOverride(kRelayCom, relay.PtyPath());
        port = std::make_unique<CComPort>();
    }
    SetDefaultTimeouts(*port);
    if (!port->Open(options.tcp ? u"Network" : u"COM7", static_cast<int32_t>(rate), nullptr)) {
        std::fprintf(stderr, "the port does not open\n");
        return std::nullopt;
    }

    Figures figures;
    CDevice model;
    const auto start = std::chrono::steady_clock::now();
    figures.ok = ReadWholeModel(model, *port, nullptr);
    figures.totalS = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    port->Close();
    relay.Stop();
    figures.sent = relay.Transcript().Received().size();
    figures.received = relay.Transcript().Sent().size();
    figures.commands = relay.Transcript().Commands().size();
    MeasureTurnarounds(relay.Transcript().Chunks(), figures);
    figures.groups = model.GetGroupCount();
    for (const auto& group : model.Groups())
        figures.items += group->GetItemCount();
    return figures;
}

void PrintHeader(const Options& options)
{
    std::printf("model read over %s, 8N1, reply delay %u ms, %s\n", options.tcp ? "TCP" : "the pty", options.delayMs,
                options.fixture.c_str());
    std::printf("%8s %9s %10s %10s %9s %9s %9s %7s %12s %9s %9s %8s  %s\n", "bit/s", "total s", "sent B",
                "received B", "wire s", "delays s", "commands", "ratio", "turnaround s", "mean ms", "max ms", "relay s",
                "model");
}

void PrintRow(uint32_t rate, const Figures& f, uint32_t delayMs)
{
    const double wire = static_cast<double>((f.sent + f.received) * kBitsPerByte) / rate;
    const double delays = static_cast<double>(f.commands) * delayMs / 1000.0;
    const double meanMs = f.turnarounds > 0 ? f.turnaroundS * 1000.0 / static_cast<double>(f.turnarounds) : 0.0;
    // What is neither the line, the relay's delays nor the program's turnarounds: the simulated
    // relay's own time (its pacing's lateness and building its answers).
    const double relay = f.totalS - wire - delays - f.turnaroundS;
    std::printf("%8u %9.2f %10zu %10zu %9.2f %9.2f %9zu %7.3f %12.2f %9.2f %9.1f %8.2f  %d groups, %d items%s\n",
                rate, f.totalS, f.sent, f.received, wire, delays, f.commands, f.totalS / (wire + delays), f.turnaroundS,
                meanMs, f.longestTurnaroundMs, relay, f.groups, f.items, f.ok ? "" : " (READ FAILED)");
    std::fflush(stdout);
}

bool ParseOptions(int argc, char** argv, Options& options)
{
    int i = 1;
    if (argc > 2 && std::string(argv[1]) == "read") {
        options.single = true;
        options.rates = {static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10))};
        i = 3;
    }
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--rates" && hasValue) {
            options.rates.clear();
            for (const char* p = argv[++i]; *p != '\0';) {
                char* end = nullptr;
                options.rates.push_back(static_cast<uint32_t>(std::strtoul(p, &end, 10)));
                p = *end == ',' ? end + 1 : end;
            }
        } else if (arg == "--line" && hasValue) {
            options.tcp = std::string(argv[++i]) != "pty";
        } else if (arg == "--delay" && hasValue) {
            options.delayMs = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        } else if (arg == "--fixture" && hasValue) {
            options.fixture = argv[++i];
        } else {
            std::fprintf(stderr, "usage: bench_model [read RATE] [--rates R,R,...] [--line tcp|pty] [--delay MS] "
                                 "[--fixture FILE]\n");
            return false;
        }
    }
    for (const uint32_t rate : options.rates) {
        if (rate < 300 || rate > 4000000) {
            std::fprintf(stderr, "a bit rate from 300 to 4000000, please\n");
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    platform::UseCNumericLocale();
    Options options;
    if (!ParseOptions(argc, argv, options))
        return 2;
    RegisterModelGroupTypes();
    CAccessState::Current().SetLevel(kAccessOperator);

    PrintHeader(options);
    bool ok = true;
    for (const uint32_t rate : options.rates) {
        const std::optional<Figures> figures = ReadAtRate(options, rate);
        if (!figures) {
            ok = false;
            continue;
        }
        PrintRow(rate, *figures, options.delayMs);
        ok = ok && figures->ok;
    }
    return ok ? 0 : 1;
}
