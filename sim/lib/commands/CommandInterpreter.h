#pragma once
// The top of every session: gathers command lines, runs them through the command table and sends
// the echo, the reply and the prompt, shaped by the faults planned for the command.

#include "stages/Answer.h"
#include "device/Relay.h"
#include "stages/Stage.h"

#include <functional>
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
    // Runs the change a handler asked for once its answer has gone out.
    void ApplyAfterAnswer();
    // The handler's lines, ending, dialogue and restart into the answer and the session.
    CAnswer Finish(CAnswer answer, CCommandContext& command);
    void StartTalking(const Fault& fault);
    // Sends the start-up lines once a restart's silence is over; the time to wait until then.
    uint32_t PollRestart();
    // From now on the relay hears nothing until its start-up lines have gone out.
    void BeginRestart();

    CRelay& m_relay;
    std::string m_line;
    bool m_overflow = false;
    uint8_t m_promptCounter;

    bool m_talking = false;
    uint32_t m_talkIntervalMs = 0;
    int m_talkLeft = 0;
    uint32_t m_lastTalk = 0;
    unsigned m_talkNumber = 0;

    LineHandler m_continuation; // the dialogue waiting for the next line
    std::function<void(CSimDevice&)> m_afterAnswer;
    bool m_restartPending = false;
    bool m_restarting = false;
    uint32_t m_restartStart = 0;          // or the last start-up line
    uint32_t m_restartMs = 0;
    std::vector<StartupLine> m_startupLines;
    size_t m_nextStartupLine = 0;
};

} // namespace sim
