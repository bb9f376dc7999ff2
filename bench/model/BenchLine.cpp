/*
 * Serves a fixture relay over TCP or a pseudo-terminal, opens the program's port to it, and turns
 * the relay's transcript into printed figures. Open yields a connected line, paced from the start
 * or left unpaced so that a model can be read first. In the latter case StartPacing sets the rate
 * and empties the transcript just before the measured work. Finish ends the connection and
 * collects the figures, which PrintLineRow sets against the measured time.
 */
#include "BenchLine.h"

#include "comm/TcpPort.h"
#include "platform/PortNameMap.h"

#include "device/DeviceFixture.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace bench {
namespace {

// The serial port the pseudo-terminal stands in for.
constexpr int kRelayCom = 7;
constexpr int kBitsPerByte = 10; // 8N1: start, eight data bits, stop

void SetDefaultTimeouts(CComPort& port)
{
    // The communication settings' defaults: response 8 s, silence 10 s, message 100 s.
    CComPort::PortSettings& settings = port.Settings();
    settings.responseTimeoutMs = 8000;
    settings.silenceTimeoutMs = 10000;
    settings.messageTimeoutMs = 100000;
}

// Directions are the relay's: Sent is an answer, Received the program's bytes. Only a Received
// chunk right after a Sent one counts, so an answer in several chunks is timed from its last. Sent
// at 10 ms, Sent at 14 ms, Received at 17 ms adds one turnaround of 3 ms.
void MeasureTurnarounds(const std::vector<sim::CTranscript::Chunk>& chunks, LineFigures& figures)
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

} // namespace

CBenchLine::CBenchLine(sim::CSimDevice device) : m_relay(std::move(device))
{
}

CBenchLine::~CBenchLine()
{
    // The port is still null when Open gives up because the relay did not start.
    if (m_port)
        m_port->Close();
    m_relay.Stop();
}

std::unique_ptr<CBenchLine> CBenchLine::Open(const LineOptions& options, uint32_t rate, bool paced)
{
    std::string error;
    std::optional<sim::CSimDevice> device = sim::LoadDeviceFixture(QString::fromStdString(options.fixture), error);
    if (!device) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return nullptr;
    }
    device->line = {rate, 8, platform::SerialParity::None, 1};
    device->pace = paced;
    // An unpaced line answers without delay too; StartPacing brings the delay in later.
    device->replyDelayMs = paced ? options.delayMs : 0;
    // The constructor is private, so std::make_unique cannot call it. From here on the line owns
    // the relay, and an early return stops it through the destructor.
    std::unique_ptr<CBenchLine> line(new CBenchLine(std::move(*device)));
    sim::CSimulator& relay = line->m_relay;
    if (options.tcp) {
        // Port 0 lets the system pick a free port; the number it chose is read back below for the
        // program's side.
        if (!relay.StartTcp(0))
            return nullptr;
        auto tcp = std::make_unique<CTcpPort>();
        tcp->Settings().networkAddress = u"127.0.0.1";
        tcp->Settings().networkPort = std::to_string(relay.TcpPort());
        line->m_port = std::move(tcp);
    } else {
        if (!relay.StartPty())
            return nullptr;
        platform::CPortNameMap::Current().SetOverride(kRelayCom, relay.PtyPath());
        line->m_port = std::make_unique<CComPort>();
    }
    SetDefaultTimeouts(*line->m_port);
    if (!line->m_port->Open(options.tcp ? u"Network" : u"COM7", static_cast<int32_t>(rate), nullptr)) {
        std::fprintf(stderr, "the port does not open\n");
        return nullptr;
    }
    return line;
}

void CBenchLine::StartPacing(uint32_t rate, uint32_t delayMs)
{
    m_relay.WithDevice([&](sim::CSimDevice& device) {
        device.line.bitRate = rate;
        device.pace = true;
        device.replyDelayMs = delayMs;
    });
    m_relay.Transcript().Clear();
}

LineFigures CBenchLine::Finish()
{
    m_port->Close();
    m_relay.Stop();
    LineFigures figures;
    // The transcript is the relay's view, so what it received is what the program sent, and the
    // reverse.
    figures.sent = m_relay.Transcript().Received().size();
    figures.received = m_relay.Transcript().Sent().size();
    figures.commands = m_relay.Transcript().Commands().size();
    MeasureTurnarounds(m_relay.Transcript().Chunks(), figures);
    return figures;
}

void PrintLineHeader(const char* what, const LineOptions& options)
{
    std::printf("%s over %s, 8N1, reply delay %u ms, %s\n", what, options.tcp ? "TCP" : "the pty", options.delayMs,
                options.fixture.c_str());
    std::printf("%8s %9s %10s %10s %9s %9s %9s %7s %12s %9s %9s %8s  %s\n", "bit/s", "total s", "sent B",
                "received B", "wire s", "delays s", "commands", "ratio", "turnaround s", "mean ms", "max ms", "relay s",
                "model");
}

// For example, 4800 bytes both ways at 9600 bit/s need 5 s of wire, and 100 commands at 5 ms add
// 0.5 s of delays. A total of 6.05 s then gives a ratio of 1.10, and with 0.4 s of turnarounds
// 0.15 s is left as the relay's own time.
void PrintLineRow(uint32_t rate, double totalS, const LineFigures& f, uint32_t delayMs, const std::string& tail)
{
    const double wire = static_cast<double>((f.sent + f.received) * kBitsPerByte) / rate;
    const double delays = static_cast<double>(f.commands) * delayMs / 1000.0;
    const double meanMs = f.turnarounds > 0 ? f.turnaroundS * 1000.0 / static_cast<double>(f.turnarounds) : 0.0;
    // What is neither the line, the relay's delays nor the program's turnarounds: the simulated
    // relay's own time (its pacing's lateness and building its answers).
    const double relay = totalS - wire - delays - f.turnaroundS;
    std::printf("%8u %9.2f %10zu %10zu %9.2f %9.2f %9zu %7.3f %12.2f %9.2f %9.1f %8.2f  %s\n", rate, totalS, f.sent,
                f.received, wire, delays, f.commands, totalS / (wire + delays), f.turnaroundS, meanMs,
                f.longestTurnaroundMs, relay, tail.c_str());
    std::fflush(stdout);
}

bool ParseLineOptions(int argc, char** argv, int first, LineOptions& options, const char* usage)
{
    // A number first: the one rate of this run.
    if (first < argc && argv[first][0] >= '0' && argv[first][0] <= '9')
        options.rates = {static_cast<uint32_t>(std::strtoul(argv[first++], nullptr, 10))};
    for (int i = first; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--rates" && hasValue) {
            options.rates.clear();
            // Each number ends where strtoul stops, and one comma after it is skipped. In "9600x"
            // the second round starts at the x and reads no digits; the 0 stored for it fails the
            // range check, and the break keeps the loop from standing still.
            for (const char* p = argv[++i]; *p != '\0';) {
                char* end = nullptr;
                options.rates.push_back(static_cast<uint32_t>(std::strtoul(p, &end, 10)));
                if (end == p) {
                    options.rates.back() = 0; // not a number: refused below
                    break;
                }
                p = *end == ',' ? end + 1 : end;
            }
        } else if (arg == "--line" && hasValue) {
            options.tcp = std::string(argv[++i]) != "pty";
        } else if (arg == "--delay" && hasValue) {
            options.delayMs = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        } else if (arg == "--fixture" && hasValue) {
            options.fixture = argv[++i];
        } else {
            std::fprintf(stderr, "%s\n", usage);
            return false;
        }
    }
    // Covers the bare rate as well as the list, and keeps 0 out of the division by the rate in
    // PrintLineRow.
    for (const uint32_t rate : options.rates) {
        if (rate < 300 || rate > 4000000) {
            std::fprintf(stderr, "a bit rate from 300 to 4000000, please\n");
            return false;
        }
    }
    return true;
}

} // namespace bench
