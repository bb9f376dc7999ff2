/*
 * Divides the time of a measured run into fixed pauses, bytes on the line, the relay's time and
 * the program's own time. A caller runs StartPauseLog before the run and TakePauses after it, then
 * hands those pauses and the relay's transcript to SplitLine. Pauses arrive through an observer
 * into one process-wide log guarded by a mutex. SplitLine turns everything into spans of seconds
 * from the start and subtracts them in a fixed order, so that no moment is counted twice.
 */
#include "LineSplit.h"

#include "platform/Pump.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <thread>

namespace bench {
namespace {

constexpr int kBitsPerByte = 10; // 8N1
constexpr std::size_t kLongestKept = 12;

// Keeps at most the first 12 bytes; others than printable ASCII appear as hex, so "A\r" gives
// "A<0D>".
std::string Printable(const std::string& bytes)
{
    std::string text;
    for (std::size_t i = 0; i < bytes.size() && i < 12; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x20 && c < 0x7F) {
            text.push_back(static_cast<char>(c));
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "<%02X>", c);
            text += hex;
        }
    }
    return text;
}

struct PauseLog {
    std::mutex mutex;
    std::thread::id thread;
    std::vector<PauseSpan> spans;
};

PauseLog& Log()
{
    static PauseLog log;
    return log;
}

void NotePause(uint32_t askedMs, BenchClock::time_point began, BenchClock::time_point ended)
{
    PauseLog& log = Log();
    std::lock_guard lock(log.mutex);
    // Pauses of threads other than the one that called StartPauseLog are dropped, as they don't
    // hold up the measured run.
    if (std::this_thread::get_id() == log.thread)
        log.spans.push_back({askedMs, began, ended});
}

// Seconds from the run's start: sorted, disjoint spans.
using Spans = std::vector<std::pair<double, double>>;

// Sorting first lets one pass compare each span with the last one kept. Empty spans go and
// touching ones join: 0-2, 2-3 and 5-5 give 0-3.
Spans Merged(Spans spans)
{
    std::sort(spans.begin(), spans.end());
    Spans merged;
    for (const auto& [from, to] : spans) {
        if (to <= from)
            continue;
        if (!merged.empty() && from <= merged.back().second)
            merged.back().second = std::max(merged.back().second, to);
        else
            merged.emplace_back(from, to);
    }
    return merged;
}

// The cut must be sorted and disjoint, since `from` only moves forward. For example, 0-10 without
// 2-3 and 8-12 leaves 0-2 and 3-8.
Spans Without(const Spans& spans, const Spans& cut)
{
    Spans left;
    for (auto [from, to] : spans) {
        for (const auto& [cutFrom, cutTo] : cut) {
            if (cutTo <= from || cutFrom >= to)
                continue;
            if (cutFrom > from)
                left.emplace_back(from, cutFrom);
            from = std::max(from, cutTo);
            if (from >= to)
                break;
        }
        if (from < to)
            left.emplace_back(from, to);
    }
    return left;
}

double Length(const Spans& spans)
{
    double sum = 0;
    for (const auto& [from, to] : spans)
        sum += to - from;
    return sum;
}

} // namespace

// Call it on the thread whose pauses are to be measured. The log is emptied before the observer is
// installed, so no new pause is lost to the clearing.
void StartPauseLog()
{
    PauseLog& log = Log();
    {
        std::lock_guard lock(log.mutex);
        log.thread = std::this_thread::get_id();
        log.spans.clear();
    }
    platform::SetPauseObserver(&NotePause);
}

std::vector<PauseSpan> TakePauses()
{
    platform::SetPauseObserver(nullptr);
    PauseLog& log = Log();
    std::lock_guard lock(log.mutex);
    return std::move(log.spans);
}

LineSplit SplitLine(const std::vector<sim::CTranscript::Chunk>& chunks, const std::vector<PauseSpan>& pauses,
                    BenchClock::time_point began, BenchClock::time_point ended, uint32_t defaultBitRate)
{
    using Direction = sim::CTranscript::Direction;
    const auto seconds = [began](BenchClock::time_point t) { return std::chrono::duration<double>(t - began).count(); };
    LineSplit split;
    split.totalS = seconds(ended);
    const auto clip = [&split](double t) { return std::clamp(t, 0.0, split.totalS); };

    Spans paused;
    for (const PauseSpan& p : pauses) {
        const double from = clip(seconds(p.began));
        const double to = clip(seconds(p.ended));
        paused.emplace_back(from, to);
        // Summed before merging, so overlapping pauses each count in full here but once in
        // pausesS.
        LineSplit::Asked& asked = split.pausesByAskedMs[p.askedMs];
        ++asked.count;
        asked.seconds += to - from;
    }
    paused = Merged(std::move(paused));

    Spans wire, sentWire, relay, own;
    std::vector<std::string> ownNext;
    double heardUntil = 0; // the paced line holds what the relay heard until it has crossed
    double lineQuietFrom = 0;
    for (const sim::CTranscript::Chunk& chunk : chunks) {
        const uint32_t rate = chunk.bitRate != 0 ? chunk.bitRate : defaultBitRate;
        // At 115200 bit/s, 1152 bytes take 0.1 s.
        const double onWire = static_cast<double>(chunk.bytes.size()) * kBitsPerByte / rate;
        const double at = seconds(chunk.at);
        double from = at - onWire;
        double to = at;
        if (chunk.direction == Direction::Received) {
            // Chunks heard faster than the line carries them queue up: two of 0.1 s each, heard at
            // 0 and 0.05, occupy 0-0.1 and 0.1-0.2. A chunk from the relay is instead taken to end
            // at its time stamp.
            heardUntil = std::max(heardUntil, at) + onWire;
            from = heardUntil - onWire;
            to = heardUntil;
            sentWire.emplace_back(clip(from), clip(to));
            // A quiet gap belongs to whichever side speaks next: the program here, the relay in
            // the branch below.
            if (from > lineQuietFrom) {
                own.emplace_back(clip(lineQuietFrom), clip(from));
                ownNext.push_back(Printable(chunk.bytes));
            }
        } else if (from > lineQuietFrom) {
            relay.emplace_back(clip(lineQuietFrom), clip(from));
        }
        wire.emplace_back(clip(from), clip(to));
        lineQuietFrom = std::max(lineQuietFrom, to);
    }
    // Where spans overlap, a pause takes precedence over the line, and the line over the relay.
    const Spans onLine = Without(Merged(std::move(wire)), paused);
    split.pausesS = Length(paused);
    split.wireS = Length(onLine);
    split.sentWireS = Length(Without(Merged(std::move(sentWire)), paused));
    split.relayS = Length(Without(Without(Merged(std::move(relay)), onLine), paused));
    // The remainder, so the four parts add up to the total. It includes the time after the last
    // chunk, which has no entry in longestProgram.
    split.programS = split.totalS - split.pausesS - split.wireS - split.relayS;
    for (std::size_t i = 0; i < own.size(); ++i) {
        const double left = Length(Without(Without({own[i]}, onLine), paused));
        split.longestProgram.push_back({own[i].first, left, ownNext[i]});
    }
    std::sort(split.longestProgram.begin(), split.longestProgram.end(),
              [](const auto& a, const auto& b) { return a.seconds > b.seconds; });
    split.longestProgram.resize(std::min<std::size_t>(split.longestProgram.size(), kLongestKept));
    return split;
}

} // namespace bench
