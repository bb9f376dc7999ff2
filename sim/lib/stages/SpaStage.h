#pragma once
// The relay as a SPA-bus slave at one or more addresses. A write of text into the data item M1 is
// a command line for the relay; its reply lines do not go on the line but wait in the text channel
// of that address, where reads of M1 fetch them one by one, then "[END]". F1 gives the device type
// (the first identity line). Requests with a wrong checksum, for another address or for data the
// relay does not have get no answer.
//
// Faults come from CSimulator::SpaFaults(), numbered by the requests the relay takes (its address,
// a right checksum), counted from 1: Silence (no answer, nothing done), WrongChecksum (the reply's
// checksum one above the true one), NoAcknowledge (a write is refused: not carried out and
// answered without "A:"), ForeignAddress (the reply names the address one above the relay's).

#include "device/Relay.h"
#include "stages/Session.h"
#include "stages/SpaMessage.h"
#include "stages/Stage.h"

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

struct SpaConfig {
    std::vector<int> addresses = {1};  // slave addresses served, 1 to 899
    uint32_t replyDelayMs = 0;         // from a write to its reply lines being readable
};

class CSpaStage : public CStage {
public:
    CSpaStage(CRelay& relay, SpaConfig config);

    void FromBelow(std::string_view bytes) override;
    void FromAbove(const COutput& output) override;

private:
    // The relay's text output for one address.
    struct TextChannel {
        std::deque<std::string> lines;
        std::string lastGiven;   // the data of the last M1 read
        uint32_t writtenAt = 0;  // of the last command
    };

    void TakeRequest(std::string_view message);
    // The reply body ("D:" data ":", "A:" ...) to a request the relay takes, or none.
    std::optional<std::string> Serve(const SpaRequest& request, TextChannel& channel, bool refuseWrite);
    std::string NextLine(TextChannel& channel);
    std::string DeviceType();
    void RunCommand(TextChannel& channel, const std::string& line);
    void QueueAnswer(TextChannel& channel, std::string answer);
    void QueueUnsolicited();

    CRelay& m_relay;
    SpaConfig m_config;
    std::map<int, TextChannel> m_channels;  // by address
    std::string m_message;                  // from ">" on, up to the CR
    bool m_inMessage = false;
    bool m_collecting = false;              // the interpreter is answering a command
    std::string m_collected;
    std::string m_unsolicited;              // interpreter output between commands
    TextChannel* m_lastCommanded = nullptr; // gets that output
};

FrontEndFactory MakeSpaFrontEnd(SpaConfig config);

} // namespace sim
