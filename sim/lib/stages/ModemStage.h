#pragma once
// A Hayes modem in front of the relay: in command mode it echoes (unless told ATE0), answers "AT"
// commands with "OK" or "ERROR" and dials on "ATD..." with the result it was given; once
// connected, bytes pass between the line and the relay until the escape "+++" (with a second of
// silence before and after) brings it back to command mode, where "ATH0" hangs up.

#include "device/Relay.h"
#include "stages/Session.h"
#include "stages/Stage.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

struct ModemConfig {
    bool echo = true;
    std::string dialResult = "CONNECT 9600";   // or "NO CARRIER", "BUSY", "NO DIALTONE", "OK", ...
    uint32_t dialDelayMs = 2000;               // from the dial command to its result
    uint32_t guardMs = 1000;                    // the escape's silence before and after
    std::vector<std::string> refused;           // commands (without "AT") answered "ERROR"
};

class CModemStage : public CStage {
public:
    explicit CModemStage(ModemConfig config);

    void FromBelow(std::string_view bytes) override;
    void FromAbove(const COutput& output) override;
    uint32_t Poll() override;

    bool Connected() const { return m_state == State::Connected; }

private:
    enum class State { Command, Dialling, Connected };

    void CommandByte(char c);
    void RunCommand(const std::string& line);
    void Result(const std::string& text);

    ModemConfig m_config;
    State m_state = State::Command;
    bool m_echo;
    std::string m_line;
    uint32_t m_dialStart = 0;
    uint32_t m_lastByte = 0;
    int m_plusCount = 0;       // escape characters after a guard time of silence
    bool m_escapePending = false;
};

FrontEndFactory MakeModemFrontEnd(ModemConfig config);

} // namespace sim
