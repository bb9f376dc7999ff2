// Plays a record of 8 analog channels at 32 samples per cycle into the simulated relay's signal
// player over the pseudo-terminal, the line paced at its bit rate. Prints the total time, the
// bytes both ways, their time on the wire and the ratio total / wire time; the goal is at most
// 1.05, so that neither the coding nor the memory commands' handling sets the pace.
//
//   bench_records player-send [--samples N] [--rate 115200]

#include "PlayerSendBench.h"

#include "comm/ComPort.h"
#include "common/ProgressLogDlg.h"
#include "platform/PortNameMap.h"
#include "records/Recorder.h"

#include "Simulator.h"
#include "device/DeviceFixture.h"

#include <QString>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr int kRelayCom = 7;
constexpr double kBitsPerByte = 10;  // 8N1
constexpr const char* kChannels[] = {"IL1", "IL2", "IL3", "Io", "UL1", "UL2", "UL3", "Uo"};

void MakeRecord(CRecorder& recorder, int samples)
{
    recorder.NewRecord();
    CRecordConfig& config = recorder.Record()->config;
    config.sampling.SetRateCount(1);
    config.sampling.SetRateEntry(0, 1600, samples - 1);
    config.sampling.lineFrequency = 50;
    for (const char* name : kChannels) {
        CAnalogChannel* channel = config.channels.AddAnalogChannel();
        channel->name = name;
        // 100 A and 100 V peaks; the neutral current 1 A, within its finer scale.
        channel->a = std::string(name) == "Io" ? 0.0005 : 0.05;
    }
    config.channels.InitChannels(config.sampling, -1, -1);
    for (int c = 0; c < config.channels.AnalogCount(); ++c) {
        CRecordChannel& channel = *config.channels.Channel(c);
        channel.LockSamples();
        for (int k = 0; k < samples; ++k)
            channel.RawSamples()[k] = static_cast<int32_t>(std::lround(2000 * std::sin(2 * M_PI * k / 32 + c)));
        channel.UnlockSamples();
    }
}

} // namespace

int RunPlayerSendBench(int argc, char** argv, int first)
{
    int samples = 32000;
    int rate = 115200;
    for (int i = first; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--samples" && i + 1 < argc) {
            samples = std::max(32, std::min(32768, std::atoi(argv[++i])));
        } else if (arg == "--rate" && i + 1 < argc) {
            rate = std::max(1200, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: bench_records player-send [--samples N] [--rate R]\n");
            return 2;
        }
    }
    std::string error;
    auto device = sim::LoadDeviceFixture(QStringLiteral(ZOLT_SIM_DEVICES_DIR "/player-feeder.json"), error);
    if (!device) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    device->pace = true;
    device->line.bitRate = static_cast<uint32_t>(rate);
    sim::CSimulator relay(std::move(*device));
    if (!relay.StartPty())
        return 1;
    platform::CPortNameMap::Current().SetOverride(kRelayCom, relay.PtyPath());
    CComPort port;
    CComPort::PortSettings& s = port.Settings();
    s.responseTimeoutMs = 8000;
    s.silenceTimeoutMs = 3000;
    s.messageTimeoutMs = 5000;
    if (!port.Open(u"COM7", rate))
        return 1;
    CRecorder recorder;
    MakeRecord(recorder, samples);
    CProgressLogDlg progress;
    progress.Create();
    relay.Transcript().Clear();
    const auto start = std::chrono::steady_clock::now();
    const bool sent = recorder.SendToDevice(port, &progress, 0) > 0;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const size_t bytes = relay.Transcript().Sent().size() + relay.Transcript().Received().size();
    const double wire = static_cast<double>(bytes) * kBitsPerByte / rate;
    std::printf("8 analog channels, %d samples at 32/cycle, pty %d bit/s\n", samples, rate);
    std::printf("%6s %10s %12s %10s %8s\n", "sent", "total s", "bytes", "wire s", "ratio");
    std::printf("%6s %10.2f %12zu %10.2f %8.3f\n", sent ? "yes" : "NO", seconds, bytes, wire, seconds / wire);
    if (!sent) {
        const auto lines = progress.State()->LogLines(0);
        for (size_t i = lines.size() > 6 ? lines.size() - 6 : 0; i < lines.size(); ++i)
            std::fprintf(stderr, "  %s\n", lines[i].text.toStdString().c_str());
    }
    port.Close();
    relay.Stop();
    return sent ? 0 : 1;
}
