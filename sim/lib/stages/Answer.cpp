/*
 * Turns an answer's text into timed bytes in two passes. Render first changes what the relay says
 * (control byte, checksum, prompt, echo), then ShapeBytes does to the joined bytes what a line
 * would: damage, then cuts, then the split around a pause. Callers with ready-made bytes can use
 * ShapeBytes alone.
 */
#include "stages/Answer.h"

#include <algorithm>
#include <random>

namespace sim {
namespace {

// A fault's byte position in `length` bytes, clamped to 0..length.
size_t Position(const Fault& fault, size_t length)
{
    // Signed, so that negative positions can be counted from the end: of 10 bytes, none gives 5,
    // -1 gives 9, -20 is clamped to 0 and 15 to 10. The result may equal the length, one past the
    // last byte.
    const auto n = static_cast<long long>(length);
    long long at = fault.at.has_value() ? *fault.at : n / 2;
    if (at < 0)
        at += n;
    return static_cast<size_t>(std::clamp(at, 0LL, n));
}

bool Drawn(std::mt19937& generator, double chance)
{
    // The raw 32-bit draw is the same with every standard library; distributions are not.
    return static_cast<double>(generator()) < chance * 4294967296.0;
}

std::string WithNoise(const std::string& bytes, const Fault& noise)
{
    std::mt19937 generator(noise.seed);
    std::string out;
    out.reserve(bytes.size());
    for (char byte : bytes) {
        // The mask is 1 to 255, never 0, so a garbled byte always differs from the original.
        if (Drawn(generator, noise.garbleRate))
            byte = static_cast<char>(static_cast<uint8_t>(byte) ^ static_cast<uint8_t>(1 + generator() % 255));
        if (!Drawn(generator, noise.dropRate))
            out += byte;
    }
    return out;
}

// Line noise: bytes lost, added or changed on the way.
void ApplyByteFaults(std::string& bytes, const std::vector<Fault>& faults)
{
    for (const Fault& f : faults) {
        // Taken anew for each fault, so a byte dropped or added by an earlier fault shifts the
        // later positions.
        const size_t at = Position(f, bytes.size());
        switch (f.kind) {
        case FaultKind::DropByte:
            if (at < bytes.size())
                bytes.erase(at, 1);
            break;
        case FaultKind::AddByte:
            bytes.insert(at, 1, f.added);
            break;
        case FaultKind::GarbleByte:
            if (at < bytes.size())
                bytes[at] = static_cast<char>(static_cast<uint8_t>(bytes[at]) ^ f.mask);
            break;
        case FaultKind::LineNoise:
            bytes = WithNoise(bytes, f);
            break;
        default:
            break;
        }
    }
}

} // namespace

// The echo's length is read from m_text because `echo` has been moved from; this relies on m_text
// being declared before m_echoLength.
CAnswer::CAnswer(std::string echo, size_t replyStart)
    : m_text(std::move(echo)), m_echoLength(m_text.size()), m_replyStart(replyStart)
{
}

void CAnswer::AddLine(std::string_view line)
{
    m_text.append(line);
    m_text.append("\r\n");
}

COutput CAnswer::Render(PromptChecksum checksum, uint8_t counter, const std::vector<Fault>& faults) const
{
    std::string text = m_text;
    // Clamped because substr throws when its start lies beyond the text.
    const size_t replyStart = std::min(m_replyStart, text.size());
    // The relay's own output is wrong here, so the checksum covers the bad byte too.
    for (const Fault& f : faults) {
        if (f.kind == FaultKind::ControlBytes)
            text.insert(std::max(m_echoLength, replyStart), 1, static_cast<char>(f.control));
    }
    std::string prompt = m_ending.value_or(MakePrompt(checksum, std::string_view(text).substr(replyStart), counter));
    // Replaces the prompt even when EndWith set another ending. The cast wraps, so a sum of 255 is
    // sent as 0.
    if (HasFault(faults, FaultKind::WrongChecksum))
        prompt = SumPrompt(static_cast<uint8_t>(ReplySum(std::string_view(text).substr(replyStart)) + 1));
    if (HasFault(faults, FaultKind::BrokenPrompt))
        prompt.pop_back();
    if (HasFault(faults, FaultKind::NoPrompt))
        prompt.clear();
    // Removed last, since replyStart counts from the start of the echo and the checksum must be
    // taken before the text shifts.
    if (HasFault(faults, FaultKind::NoEcho))
        text.erase(0, m_echoLength);

    return ShapeBytes(text + prompt, faults);
}

COutput ShapeBytes(std::string bytes, const std::vector<Fault>& faults)
{
    ApplyByteFaults(bytes, faults);
    COutput output;
    for (const Fault& f : faults) {
        if (f.kind == FaultKind::CutReply || f.kind == FaultKind::CutConnection)
            bytes.resize(Position(f, bytes.size()));
        if (f.kind == FaultKind::CutConnection)
            output.hangUp = true;
    }
    // A position at the end means no gap. With several gaps the last one wins.
    size_t gapAt = bytes.size();
    uint32_t gapMs = 0;
    for (const Fault& f : faults) {
        if (f.kind == FaultKind::Gap) {
            gapAt = Position(f, bytes.size());
            gapMs = f.ms;
        }
    }
    output.steps.push_back({0, bytes.substr(0, gapAt)});
    if (gapAt < bytes.size())
        output.steps.push_back({gapMs, bytes.substr(gapAt)});
    // Added after the split, so the delay falls before the first piece and leaves the gap's own
    // pause alone. Several delays add up.
    for (const Fault& f : faults) {
        if (f.kind == FaultKind::DelayFirstByte)
            output.steps.front().delayMs += f.ms;
    }
    return output;
}

} // namespace sim
