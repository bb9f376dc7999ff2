#pragma once
// The top of every session: gathers command lines, runs them through the command table and sends
// the echo, the reply and the prompt, shaped by the faults planned for the command.

#include "Answer.h"
#include "Relay.h"
#include "Stage.h"

#include <string>
#include <string_view>
#include <vector>

namespace sim {

class CCommandInterpreter : public CStage {
public:
    explicit CCommandInterpreter(CRelay& relay);

    void FromBelow(std::string_view bytes) override;
    uint32_t Poll() override;

private:
    void FinishLine(size_t maxLength);
    COutput AnswerLine(const std::string& line, bool tooLong, std::string_view terminator,
                       const std::vector<Fault>& faults);
    CAnswer Execute(const std::string& line, std::string_view terminator);
    void StartTalking(const Fault& fault);

    CRelay& m_relay;
    std::string m_line;
    bool m_overflow = false;
    uint8_t m_promptCounter;

    bool m_talking = false;
    uint32_t m_talkIntervalMs = 0;
    int m_talkLeft = 0;
    uint32_t m_lastTalk = 0;
    unsigned m_talkNumber = 0;
};

} // namespace sim
