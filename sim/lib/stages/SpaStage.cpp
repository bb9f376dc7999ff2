#include "stages/SpaStage.h"

#include "platform/Clock.h"

#include <utility>

namespace sim {
namespace {

// Longer than any write the client makes (a command under 1024 bytes, escaped); a longer message
// is noise and ignored.
constexpr size_t kMaxMessageLength = 8192;
constexpr std::string_view kEndLine = "[END]";
// The answer to a write the relay refuses: anything without "A:" is no acknowledgement.
constexpr std::string_view kRefused = "N:";

std::string DataBody(std::string_view text)
{
    return "D:" + SpaEscape(text) + ":";
}

// Adds the complete lines of `text` (ending LF or CR LF) to `lines`, without their line ends;
// returns how much of the text they took. Empty data means "nothing yet" to the client, so empty
// lines cannot be given and are left out.
size_t AddLines(std::string_view text, std::deque<std::string>& lines)
{
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string_view::npos; start = end + 1) {
        std::string_view line = text.substr(start, end - start);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (!line.empty())
            lines.emplace_back(line);
    }
    return start;
}

} // namespace

CSpaStage::CSpaStage(CRelay& relay, SpaConfig config) : m_relay(relay), m_config(std::move(config))
{
    for (const int address : m_config.addresses)
        m_channels[address];
}

void CSpaStage::FromBelow(std::string_view bytes)
{
    // Every ">" starts a message (data carry it escaped); bytes outside messages and LF are
    // ignored, CR ends a message.
    for (const char c : bytes) {
        if (c == '>') {
            m_message = ">";
            m_inMessage = true;
        } else if (!m_inMessage || c == '\n') {
            continue;
        } else if (c == '\r') {
            m_inMessage = false;
            TakeRequest(std::exchange(m_message, {}));
        } else if (m_message.size() < kMaxMessageLength) {
            m_message.push_back(c);
        } else {
            m_inMessage = false;
            m_message.clear();
        }
    }
}

void CSpaStage::TakeRequest(std::string_view message)
{
    const std::optional<SpaRequest> request = ParseSpaRequest(message);
    if (!request.has_value())
        return;
    const auto channel = m_channels.find(request->address);
    if (channel == m_channels.end())
        return;
    const std::vector<Fault> faults = m_relay.spaFaults.For(++m_relay.spaRequests);
    if (HasFault(faults, FaultKind::Silence))
        return;
    const std::optional<std::string> body =
        Serve(*request, channel->second, HasFault(faults, FaultKind::NoAcknowledge));
    if (!body.has_value())
        return;
    const int address = request->address + (HasFault(faults, FaultKind::ForeignAddress) ? 1 : 0);
    const uint8_t checksumOffset = HasFault(faults, FaultKind::WrongChecksum) ? 1 : 0;
    SendDown(COutput::Bytes(SpaReply(address, *body, checksumOffset)));
}

std::optional<std::string> CSpaStage::Serve(const SpaRequest& request, TextChannel& channel, bool refuseWrite)
{
    if (request.channel.value_or(0) != 0)
        return std::nullopt;
    const std::string& category = request.category;
    if (request.write) {
        if (category != "M" || request.number != 1)
            return std::nullopt;
        if (refuseWrite)
            return std::string(kRefused);
        RunCommand(channel, SpaUnescape(request.data));
        return std::string("A:");
    }
    if (category == "M" && request.number == 1) {
        channel.lastGiven = NextLine(channel);
        return DataBody(channel.lastGiven);
    }
    // Assumed: M2 is the client's second chance after a garbled M1 reply, so it gives the same
    // line again rather than the next one.
    if (category == "M" && request.number == 2)
        return DataBody(channel.lastGiven);
    if (category == "F" && request.number.value_or(1) == 1)
        return DataBody(DeviceType());
    return std::nullopt;
}

std::string CSpaStage::NextLine(TextChannel& channel)
{
    if (channel.lines.empty() || platform::TicksSince(channel.writtenAt) < m_config.replyDelayMs)
        return {};
    std::string line = std::move(channel.lines.front());
    channel.lines.pop_front();
    return line;
}

std::string CSpaStage::DeviceType()
{
    std::lock_guard lock(m_relay.mutex);
    return m_relay.device.identity.empty() ? std::string() : m_relay.device.identity.front();
}

void CSpaStage::RunCommand(TextChannel& channel, const std::string& line)
{
    channel.writtenAt = platform::TickCount();
    m_lastCommanded = &channel;
    // The interpreter answers within this call; its answer is caught in FromAbove.
    m_collecting = true;
    SendUp(line + "\r\n");
    m_collecting = false;
    QueueAnswer(channel, std::exchange(m_collected, {}));
}

void CSpaStage::QueueAnswer(TextChannel& channel, std::string answer)
{
    // The echo is the first line and does not travel; the prompt, from its CR on, ends the answer.
    // A dialogue's question ("User:") ends it too, as its last line. An answer without either has
    // no end.
    const size_t echoEnd = answer.find('\n');
    if (echoEnd == std::string::npos)
        return;
    answer.erase(0, echoEnd + 1);
    const bool prompt = answer.ends_with("> ");
    const size_t lastLineEnd = answer.rfind('\n');
    const bool question = !prompt && answer.size() > (lastLineEnd == std::string::npos ? 0 : lastLineEnd + 1);
    if (prompt) {
        const size_t cut = answer.rfind('\r');
        answer.resize(cut == std::string::npos ? 0 : cut);
        // A last line whose own end is the prompt's CR LF is a line too.
        if (!answer.empty() && !answer.ends_with('\n'))
            answer += "\r\n";
    }
    if (question)
        answer += "\r\n";
    AddLines(answer, channel.lines);
    if (prompt || question)
        channel.lines.emplace_back(kEndLine);
}

void CSpaStage::FromAbove(const COutput& output)
{
    // Nothing of the interpreter goes on the line: it is the text channel's.
    for (const CTimedBytes& step : output.steps)
        (m_collecting ? m_collected : m_unsolicited) += step.bytes;
    if (output.hangUp)
        SendDown(COutput{{}, true});
    if (!m_collecting)
        QueueUnsolicited();
}

void CSpaStage::QueueUnsolicited()
{
    // Lines the relay sends on its own (events) join the text of the address that last gave a command.
    std::deque<std::string> dropped;
    const size_t taken = AddLines(m_unsolicited, m_lastCommanded != nullptr ? m_lastCommanded->lines : dropped);
    m_unsolicited.erase(0, taken);
}

FrontEndFactory MakeSpaFrontEnd(SpaConfig config)
{
    return [config](CRelay& relay) { return std::make_unique<CSpaStage>(relay, config); };
}

} // namespace sim
