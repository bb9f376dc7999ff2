#pragma once
// One client's time on a line: the pipeline from the line up to the command interpreter, fed with
// what arrives until the line is gone or the relay stops.

#include "links/ByteLink.h"
#include "device/Relay.h"
#include "stages/Stage.h"

#include <functional>
#include <memory>
#include <stop_token>
#include <vector>

namespace sim {

// Makes a front end for a new session (a modem, a fieldbus framing).
using FrontEndFactory = std::function<std::unique_ptr<CStage>(CRelay&)>;

class CSession {
public:
    CSession(CByteLink& link, CRelay& relay, std::stop_token stop);

    // A stage between the line and the interpreter; the first added sits next to the line.
    void AddStage(std::unique_ptr<CStage> stage);
    void Run();

private:
    CByteLink& m_link;
    CRelay& m_relay;
    std::stop_token m_stop;
    std::vector<std::unique_ptr<CStage>> m_stages; // from the line upward
};

} // namespace sim
