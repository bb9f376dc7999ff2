#pragma once
// The relay's answer to one command line as it means to send it: the echo, the reply lines and
// the prompt. Rendering applies the faults asked for this command and gives the bytes to send.

#include "stages/Fault.h"
#include "links/Output.h"
#include "stages/Prompt.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

class CAnswer {
public:
    // `echo` is what the relay echoes of the command line. The reply that the prompt checksum
    // covers starts `replyStart` bytes into the answer (normally at the echoed line end).
    CAnswer(std::string echo, size_t replyStart);

    // A reply line; the relay ends it with CR LF.
    void AddLine(std::string_view line);
    // Ends the answer with `text` in place of the prompt.
    void EndWith(std::string text) { m_ending = std::move(text); }

    // The bytes to send, with the faults among `faults` that shape an answer applied (Silence
    // and KeepTalking are the interpreter's).
    COutput Render(PromptChecksum checksum, uint8_t counter, const std::vector<Fault>& faults) const;

private:
    std::string m_text; // echo and reply lines
    std::optional<std::string> m_ending;
    size_t m_echoLength;
    size_t m_replyStart;
};

// The bytes of an answer as they reach the line: lost, added or changed bytes, a cut, a gap, a
// late first byte and a hang-up, as `faults` ask.
COutput ShapeBytes(std::string bytes, const std::vector<Fault>& faults);

} // namespace sim
