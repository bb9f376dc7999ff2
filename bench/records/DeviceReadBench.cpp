// Reads the 40-channel record of the three-record relay, widened to many samples, from the relay
// simulator: over the pseudo-terminal with the line's pace at 115200 and 921600 bit/s, and over
// TCP. Prints the total time, the bytes received, their time on the wire and the ratio
// total / (wire time + reply delays); the goal is at most 1.05, so that neither the parser nor the
// per-sample progress line sets the pace.
//
//   bench_records device-read [--samples N] [--rates 115200,921600] [--tcp-rates 0,921600]
// (a TCP rate of 0: unpaced)

#include "DeviceReadBench.h"

#include "comm/ComPort.h"
#include "comm/TcpPort.h"
#include "common/ProgressLogDlg.h"
#include "platform/Clock.h"
#include "platform/PortNameMap.h"
#include "records/Recorder.h"

#include "Simulator.h"
#include "device/DeviceFixture.h"

#include <QString>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Used both to widen the record in the simulator and to ask for it, so the two always mean the
// same record.
constexpr int kRecordPosition = 1;  // the 40-channel record
// Must agree with the "COM7" that Measure opens; the port name map leads that number to the
// pseudo-terminal.
constexpr int kRelayCom = 7;
// One start bit, eight data bits and one stop bit, so 115200 bit/s carries 11520 bytes per second.
constexpr double kBitsPerByte = 10;  // 8N1

struct Run {
    std::string line;
    bool tcp = false;
    int bitRate = 0;  // 0: unpaced (TCP only)
};

// One row of the table. read stays false when any step fails, from loading the fixture to the read
// itself.
struct Figures {
    bool read = false;
    double seconds = 0;
    size_t bytes = 0;
    double wireSeconds = 0;
    double delaySeconds = 0;
};

// Loads the fixture, sets the sample count of the measured record and turns on pacing for a rate
// above 0. All of this comes before the device is moved into the simulator. Returns null with the
// reason in error when the fixture does not load.
std::unique_ptr<sim::CSimulator> MakeRelay(int samples, int bitRate, std::string& error)
{
    auto device = sim::LoadDeviceFixture(QStringLiteral(ZOLT_SIM_DEVICES_DIR "/recorder-3records.json"), error);
    if (!device)
        return nullptr;
    device->recorder.records.at(kRecordPosition).samples = samples;
    if (bitRate > 0) {
        device->pace = true;
        device->line.bitRate = bitRate;
    }
    return std::make_unique<sim::CSimulator>(std::move(*device));
}

void SetTimeouts(CComPort& port)
{
    CComPort::PortSettings& s = port.Settings();
    s.responseTimeoutMs = 8000;
    s.silenceTimeoutMs = 3000;
    s.messageTimeoutMs = 5000;
}

// Starts a fresh relay, connects one port to it and times a single read. The relay is declared
// before the ports, so on an early return the ports are destroyed first.
Figures Measure(const Run& run, int samples)
{
    Figures f;
    std::string error;
    std::unique_ptr<sim::CSimulator> relay = MakeRelay(samples, run.bitRate, error);
    if (!relay) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return f;
    }
    CComPort serial;
    CTcpPort tcp;
    CComPort* port = nullptr;
    if (run.tcp) {
        if (!relay->StartTcp(0))
            return f;
        tcp.Settings().networkAddress = u"127.0.0.1";
        // The port number is known only once the relay listens, so it is read back after StartTcp.
        tcp.Settings().networkPort = std::to_string(relay->TcpPort());
        SetTimeouts(tcp);
        if (!tcp.Open(u"Network", 0, nullptr))
            return f;
        port = &tcp;
    } else {
        if (!relay->StartPty())
            return f;
        // The name must lead to this run's pseudo-terminal before Open looks it up; each run
        // replaces the entry with its own path.
        platform::CPortNameMap::Current().SetOverride(kRelayCom, relay->PtyPath());
        SetTimeouts(serial);
        if (!serial.Open(u"COM7", run.bitRate))
            return f;
        port = &serial;
    }
    CProgressLogDlg progress;
    progress.Create();
    CRecorder recorder;
    // Empties the transcript so that the byte counts below cover this read alone.
    relay->Transcript().Clear();
    const auto start = std::chrono::steady_clock::now();
    f.read = recorder.ReadFromDevice(*port, &progress, "DrInfo", "DrData", kRecordPosition);
    f.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Sent is seen from the relay: these are the bytes of its answers, while Received holds the
    // commands.
    f.bytes = relay->Transcript().Sent().size();
    if (!f.read) {
        // What the read told before it ended.
        const auto lines = progress.State()->LogLines(0);
        // Prints at most the last four log lines.
        for (size_t i = lines.size() > 4 ? lines.size() - 4 : 0; i < lines.size(); ++i)
            std::fprintf(stderr, "  %s\n", lines[i].text.toStdString().c_str());
        std::fprintf(stderr, "  flags: error %d aborted %d user %d timeout %d cancelled %d errors %d\n", port->HasError(),
                     port->IsAborted(), port->IsUserAborted(), port->IsTimeoutAborted(), port->IsCancelled(),
                     progress.GetErrorCount());
    }
    if (run.bitRate > 0) {
        // The two commands cross the line too, before their answers start.
        const size_t commandBytes = relay->Transcript().Received().size();
        // For example, 1,152,000 bytes in both directions at 115200 bit/s take 100 seconds. An
        // unpaced run keeps 0 here.
        f.wireSeconds = static_cast<double>(f.bytes + commandBytes) * kBitsPerByte / run.bitRate;
    }
    // The relay waits once before each of the two answers; a delay of 50 ms adds 0.1 seconds.
    f.delaySeconds = 2 * relay->WithDevice([](sim::CSimDevice& d) { return d.replyDelayMs; }) / 1000.0;
    port->Close();
    relay->Stop();
    return f;
}

} // namespace

// Runs the pseudo-terminal rates first, then the TCP rates, and prints one row for each. Returns 0
// when every read succeeded, 1 when at least one failed and 2 for bad arguments.
int RunDeviceReadBench(int argc, char** argv, int first)
{
    int samples = 20000;
    std::vector<Run> runs;
    std::vector<int> rates{115200, 921600};
    std::vector<int> tcpRates{0, 921600};
    // Splits a list such as "0,921600", dropping empty and negative entries. Text that is not a
    // number counts as 0.
    const auto readRates = [](const char* text) {
        std::vector<int> list;
        std::stringstream in(text);
        for (std::string rate; std::getline(in, rate, ',');)
            if (std::atoi(rate.c_str()) >= 0 && !rate.empty())
                list.push_back(std::atoi(rate.c_str()));
        return list;
    };
    for (int i = first; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--samples" && i + 1 < argc) {
            // Keeps the sample count within 1..256000.
            samples = std::max(1, std::min(256000, std::atoi(argv[++i])));
        } else if (arg == "--rates" && i + 1 < argc) {
            rates = readRates(argv[++i]);
        } else if (arg == "--tcp-rates" && i + 1 < argc) {
            tcpRates = readRates(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: bench_records device-read [--samples N] [--rates R1,R2] [--tcp-rates R1,R2]\n");
            return 2;
        }
    }
    for (int rate : rates) {
        // A rate of 0 means unpaced, which only the TCP runs offer, so it is skipped here.
        if (rate > 0)
            runs.push_back({"pty " + std::to_string(rate) + " bit/s", false, rate});
    }
    for (int rate : tcpRates)
        runs.push_back({rate > 0 ? "TCP " + std::to_string(rate) + " bit/s" : "TCP unpaced", true, rate});

    std::printf("40 analog channels, 1 status word, %d samples\n", samples);
    std::printf("%-22s %6s %10s %12s %10s %10s\n", "line", "read", "total s", "bytes", "wire s", "ratio");
    int failed = 0;
    for (const Run& run : runs) {
        const Figures f = Measure(run, samples);
        failed += f.read ? 0 : 1;
        const double paced = f.wireSeconds + f.delaySeconds;
        char ratio[32] = "-";
        // An unpaced run without reply delay has no time to compare with and keeps the dash.
        // Otherwise 103 seconds against 100 on the wire and 0.1 of delays gives 1.029.
        if (paced > 0)
            std::snprintf(ratio, sizeof ratio, "%.3f", f.seconds / paced);
        std::printf("%-22s %6s %10.2f %12zu %10.2f %10s\n", run.line.c_str(), f.read ? "yes" : "NO", f.seconds, f.bytes,
                    f.wireSeconds, ratio);
        // A paced run can take minutes, so each row is pushed out as soon as it is done.
        std::fflush(stdout);
    }
    return failed == 0 ? 0 : 1;
}
