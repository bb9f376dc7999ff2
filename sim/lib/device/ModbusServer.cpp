/*
 * Runs a small Modbus/TCP server for the simulated relay on a thread of its own. Bytes from the
 * client gather in a buffer, are cut into complete requests and go to Answer, which builds the
 * reply and sends it in the timed steps the faults ask for. Protocol, unit and counters are looked
 * up through WithDevice at each use, so a changed item takes effect on an open connection.
 */
#include "device/ModbusServer.h"

#include "stages/Answer.h"
#include "Simulator.h"
#include "links/Timing.h"

#include "platform/Clock.h"

#include <algorithm>
#include <charconv>

namespace sim {
namespace {

constexpr std::string_view kModbusProtocol = "ModBusTCPs";
constexpr size_t kHeaderSize = 7;          // transaction, protocol, length, unit
constexpr size_t kLongestLength = 254;     // unit and a PDU of at most 253 bytes
constexpr uint8_t kReadHoldingRegisters = 0x03;
constexpr uint16_t kMostRegisters = 125;
constexpr uint8_t kIllegalFunction = 0x01;
constexpr uint8_t kIllegalAddress = 0x02;
constexpr uint8_t kIllegalValue = 0x03;

// Reads two bytes, high byte first. The casts to uint8_t keep a signed char from spreading its
// sign: 0x00 0x90 gives 144. The caller must make sure that at + 1 lies inside the bytes.
uint16_t Word(const std::string& bytes, size_t at)
{
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) << 8 | static_cast<uint8_t>(bytes[at + 1]));
}

void AppendWord(std::string& bytes, unsigned value)
{
    bytes += static_cast<char>(value >> 8 & 0xFF);
    bytes += static_cast<char>(value & 0xFF);
}

// The answer to `frame` with the PDU `pdu`: the request's transaction and unit, its own length.
std::string Frame(const std::string& frame, const std::string& pdu)
{
    std::string bytes = frame.substr(0, 4);
    AppendWord(bytes, static_cast<unsigned>(pdu.size() + 1));
    bytes += frame[6];
    return bytes + pdu;
}

std::string Exception(uint8_t function, uint8_t code)
{
    return {static_cast<char>(function | 0x80), static_cast<char>(code)};
}

// The PDU answering the request PDU that starts at `at` in `frame`; `error` tells an exception.
std::string Respond(const std::string& frame, size_t at, bool& error)
{
    const auto function = static_cast<uint8_t>(frame[at]);
    error = true;
    if (function != kReadHoldingRegisters)
        return Exception(function, kIllegalFunction);
    // A read request is exactly function, first register and count, 5 bytes; this check also keeps
    // the two Word calls below in range.
    if (frame.size() != at + 5)
        return Exception(function, kIllegalValue);
    const uint16_t first = Word(frame, at + 1);
    const uint16_t count = Word(frame, at + 3);
    if (count == 0 || count > kMostRegisters)
        return Exception(function, kIllegalValue);
    // The sum is taken as an int, so it cannot wrap: first 65535 with count 1 makes 65536 and
    // passes, with count 2 it is refused.
    if (first + count > 0x10000)
        return Exception(function, kIllegalAddress);
    error = false;
    // At most 125 registers make 250 data bytes, which fits the one-byte count. First 10 with
    // count 2 gives 03 04 00 0A 00 0B.
    std::string pdu{static_cast<char>(function), static_cast<char>(count * 2)};
    for (unsigned r = first; r < first + count; ++r)
        AppendWord(pdu, r);
    return pdu;
}

void Send(platform::CTcpSocket& socket, const COutput& output, const std::stop_token& stop)
{
    for (const CTimedBytes& step : output.steps) {
        const uint32_t start = platform::TickCount();
        // Waits in slices so that a stop is noticed during a long delay; the steps' bytes still go
        // out then, only without the waiting.
        while (!platform::TicksElapsed(start, step.delayMs) && !stop.stop_requested())
            platform::SleepMs(std::min(step.delayMs - platform::TicksSince(start), PollSliceMs()));
        if (!step.bytes.empty() && socket.Send(step.bytes.data(), step.bytes.size(), 2000) < 0)
            return;
    }
    if (output.hangUp)
        socket.Close();
}

} // namespace

bool CModbusServer::Start(uint16_t port)
{
    if (m_thread.joinable() || !m_listener.Listen(port))
        return false;
    m_port = m_listener.Port();
    m_thread = std::jthread([this](std::stop_token stop) { Serve(std::move(stop)); });
    return true;
}

void CModbusServer::Stop()
{
    // The thread accepts on the listener, so it has to end before the listener is closed.
    if (m_thread.joinable()) {
        m_thread.request_stop();
        m_thread.join();
    }
    m_listener.Close();
}

std::optional<std::string> CModbusServer::Channel()
{
    return m_relay.WithDevice([](CSimDevice& device) -> std::optional<std::string> {
        const auto serves = [&](const char* item) {
            const CSimItem* found = device.FindItem(item);
            return found != nullptr && !found->values.empty() && found->values[0] == kModbusProtocol;
        };
        if (serves("Protocol"))
            return "Prtcl";
        if (serves("TcpProtocol"))
            return "TcpPort";
        return std::nullopt;
    });
}

void CModbusServer::Count(const std::string& channel, const char* counter)
{
    m_relay.WithDevice([&](CSimDevice& device) {
        CSimItem* item = device.FindItem(channel + counter);
        if (item == nullptr || item->values.empty())
            return;
        long value = 0;
        const std::string& text = item->values[0];
        // Text that does not start with a number leaves the value at 0, so the counter becomes
        // "1"; "41" becomes "42".
        std::from_chars(text.data(), text.data() + text.size(), value);
        item->values[0] = std::to_string(value + 1);
    });
}

bool CModbusServer::IsTargetUnit(uint8_t unit)
{
    return m_relay.WithDevice([unit](CSimDevice& device) {
        const CSimItem* target = device.FindItem("ModBusTargetAddr");
        // Without a target item or value, requests to every unit are taken.
        return target == nullptr || target->values.empty() || target->values[0] == std::to_string(unit);
    });
}

void CModbusServer::Serve(std::stop_token stop)
{
    while (!stop.stop_requested()) {
        std::optional<platform::CTcpSocket> socket = m_listener.Accept(PollSliceMs());
        if (socket.has_value())
            ServeClient(*socket, stop);
    }
}

void CModbusServer::ServeClient(platform::CTcpSocket& socket, std::stop_token stop)
{
    std::string frame;
    uint32_t lastByte = platform::TickCount();
    while (!stop.stop_requested() && socket.IsConnected()) {
        char buffer[512];
        const int n = socket.Receive(buffer, sizeof buffer, PollSliceMs());
        if (n < 0)
            return;
        // Checked on each turn, even when nothing arrived, so an idle client is also dropped once
        // the protocol is switched off.
        const std::optional<std::string> channel = Channel();
        if (!channel)
            return;  // no Modbus/TCP server runs on the relay
        if (n == 0) {
            if (!frame.empty() && platform::TicksElapsed(lastByte, kFrameTimeoutMs)) {
                Count(*channel, "TimeoutCntr");
                frame.clear();
            }
            continue;
        }
        lastByte = platform::TickCount();
        frame.append(buffer, static_cast<size_t>(n));
        while (frame.size() >= kHeaderSize) {
            const size_t length = Word(frame, 4);
            // The minimum of 2 guarantees the function byte that Respond reads. After a broken
            // header the start of the next request is unknown, so the connection ends.
            if (Word(frame, 2) != 0 || length < 2 || length > kLongestLength) {
                Count(*channel, "ErrorCntr");
                return;
            }
            // TCP may deliver half a request or several at once. The length counts from byte 6: a
            // read request has length 6 and is complete at 12 bytes; later bytes stay for the next
            // turn.
            if (frame.size() < 6 + length)
                break;
            if (!Answer(socket, frame.substr(0, 6 + length), stop))
                return;
            frame.erase(0, 6 + length);
        }
    }
}

bool CModbusServer::Answer(platform::CTcpSocket& socket, const std::string& frame, const std::stop_token& stop)
{
    // The number is taken before the checks below, so silenced requests and those to another unit
    // use one up too.
    const int number = ++m_requests;
    const std::vector<Fault> faults = m_faults.For(number);
    const std::optional<std::string> channel = Channel();
    if (!channel || HasFault(faults, FaultKind::Silence) || !IsTargetUnit(static_cast<uint8_t>(frame[6])))
        return true;
    bool error = false;
    const std::string pdu = Respond(frame, kHeaderSize, error);
    Count(*channel, error ? "ErrorCntr" : "MsgCntr");
    Send(socket, ShapeBytes(Frame(frame, pdu), faults), stop);
    return socket.IsConnected();
}

} // namespace sim
