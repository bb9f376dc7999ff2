#pragma once
// The relay's Modbus/TCP server on a loopback port, beside its command interpreter: one client at
// a time, function 3 (read holding registers; register n holds n) answered, others refused with
// an exception. It runs on the relay's own items:
// - it answers only while "Protocol" or "TcpProtocol" is "ModBusTCPs" (otherwise it hangs up),
//   and only requests to the unit "ModBusTargetAddr" names (others go unanswered);
// - a request answered counts in the message counter of the channel that serves Modbus/TCP:
//   "PrtclMsgCntr" when it is the main "Protocol", "TcpPortMsgCntr" when it is "TcpProtocol";
//   an exception answer or a broken header counts in "...ErrorCntr" (a broken header also ends
//   the connection), a request that stops half-way for a second in "...TimeoutCntr".
// Faults (numbered by the requests taken, from 1) shape the answers: Silence drops a request
// unanswered and uncounted; the byte faults, cuts, gaps and delays act on the answer's bytes.

#include "stages/FaultPlan.h"

#include "platform/ListenSocket.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

namespace sim {

class CSimulator;

class CModbusServer {
public:
    static constexpr uint32_t kFrameTimeoutMs = 1000;

    explicit CModbusServer(CSimulator& relay) : m_relay(relay) {}
    ~CModbusServer() { Stop(); }
    CModbusServer(const CModbusServer&) = delete;
    CModbusServer& operator=(const CModbusServer&) = delete;

    // Listens on 127.0.0.1 at `port` (0: any free one); false when it cannot be had or already serving.
    bool Start(uint16_t port = 0);
    void Stop();
    uint16_t Port() const { return m_port; }

    CFaultPlan& Faults() { return m_faults; }
    // Complete requests taken so far.
    int Requests() const { return m_requests.load(); }

private:
    // The prefix of the counters of the channel serving Modbus/TCP; none while none does.
    std::optional<std::string> Channel();
    // Adds one to a counter item of the channel.
    void Count(const std::string& channel, const char* counter);
    bool IsTargetUnit(uint8_t unit);
    void Serve(std::stop_token stop);
    void ServeClient(platform::CTcpSocket& socket, std::stop_token stop);
    // Answers the whole request `frame`; false when the connection is to end.
    bool Answer(platform::CTcpSocket& socket, const std::string& frame, const std::stop_token& stop);

    CSimulator& m_relay;
    CFaultPlan m_faults;
    std::atomic<int> m_requests{0};
    platform::CListenSocket m_listener;
    uint16_t m_port = 0;
    std::jthread m_thread;
};

} // namespace sim
