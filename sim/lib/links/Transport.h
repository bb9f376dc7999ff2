#pragma once
// A thread that serves the relay's sessions on one kind of line. Derived classes open the line and
// must call Stop in their destructor, before the line they own goes away.

#include "device/Relay.h"
#include "stages/Session.h"

#include <memory>
#include <stop_token>
#include <thread>
#include <vector>

namespace sim {

// Serves one session of `relay` on `link`: the line's pacing, then `lineStage` when given, then the
// front ends.
void ServeRelaySession(CRelay& relay, const std::vector<FrontEndFactory>& frontEnds, CByteLink& link,
                       std::stop_token stop, std::unique_ptr<CStage> lineStage);

class CTransport {
public:
    CTransport(CRelay& relay, std::vector<FrontEndFactory> frontEnds);
    virtual ~CTransport() = default;
    CTransport(const CTransport&) = delete;
    CTransport& operator=(const CTransport&) = delete;

    void Stop();

protected:
    CRelay& Relay() { return m_relay; }
    void StartThread();
    // Runs on the thread until the relay stops.
    virtual void Serve(std::stop_token stop) = 0;
    // Serves one session on the line: the line's pacing next to it, then `lineStage` when given.
    void ServeSession(CByteLink& link, std::stop_token stop, std::unique_ptr<CStage> lineStage);

private:
    CRelay& m_relay;
    std::vector<FrontEndFactory> m_frontEnds;
    std::jthread m_thread;
};

} // namespace sim
