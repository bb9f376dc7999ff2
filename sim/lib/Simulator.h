#pragma once
// A simulated relay that a test or the zolt-relaysim program owns: seeded from a device fixture,
// serving the text command protocol on a loopback TCP port and/or a pseudo-terminal, recording
// every byte, and making the faults it is told to make.

#include "device/Relay.h"
#include "stages/Session.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class CTcpSocket;
}

namespace sim {

class CTcpTransport;
class CPtyTransport;

class CSimulator {
public:
    explicit CSimulator(CSimDevice device);
    ~CSimulator();
    CSimulator(const CSimulator&) = delete;
    CSimulator& operator=(const CSimulator&) = delete;

    // Before serving starts: the command table (item commands are in it) and front ends that
    // every new session puts between the line and the command interpreter.
    CCommandTable& Commands() { return m_relay->commands; }
    void AddFrontEnd(FrontEndFactory factory);

    // Serve on 127.0.0.1 at `port` (0: any free port); false when it cannot be had or already
    // serving, with the reason in `why`.
    bool StartTcp(uint16_t port = 0);
    bool StartTcp(uint16_t port, std::string& why);
    // Before StartTcp: a TCP client that sends nothing for `ms` clock milliseconds is hung up on,
    // so that one that never speaks cannot hold the line (0: never; the default is 300 s).
    void SetTcpIdleTimeout(uint32_t ms) { m_tcpIdleMs = ms; }
    // Serve on a new pseudo-terminal; false when none can be made or already serving.
    bool StartPty();
    void Stop();

    uint16_t TcpPort() const;
    std::string PtyPath() const;

    // One TCP client served as this relay, on the caller's thread until it goes or `stop` is
    // asked (a listener that serves several relays in turn hands each its connections).
    void ServeTcpClient(platform::CTcpSocket socket, std::stop_token stop);

    // How often the relay restarted so far.
    int Restarts() const { return m_relay->restarts.load(); }

    CTranscript& Transcript() { return m_relay->transcript; }
    CFaultPlan& Faults() { return m_relay->faults; }
    // Faults of SPA-bus replies (see SpaStage.h); Faults() still shapes the command answers
    // that go into the text channel.
    CFaultPlan& SpaFaults() { return m_relay->spaFaults; }

    // An element's value as the relay holds it; false or none when there is no such element.
    bool SetValue(std::string_view name, size_t element, std::string value);
    std::optional<std::string> Value(std::string_view name, size_t element = 0) const;
    // An information line the relay gives with its next answer.
    void QueueInfoLine(std::string text);

    // Runs `f` on the relay's state under its lock.
    template <class F>
    decltype(auto) WithDevice(F&& f)
    {
        std::lock_guard lock(m_relay->mutex);
        return f(m_relay->device);
    }

private:
    std::unique_ptr<CRelay> m_relay;
    std::vector<FrontEndFactory> m_frontEnds;
    std::unique_ptr<CTcpTransport> m_tcp;
    std::unique_ptr<CPtyTransport> m_pty;
    uint32_t m_tcpIdleMs = 300000;
};

} // namespace sim
