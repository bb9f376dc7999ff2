#pragma once
// Collects one answer of the device on an IEC 60870-5-103 link, byte by byte as the line gives
// them: five bytes tell whether a variable frame follows (start 0x68 and two equal length bytes
// L); its L + 6 bytes in all then hold the ASDU between the address field and the checksum. The
// checksum and the end byte are not looked at. The collector never takes a byte beyond the answer.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

class CFt12FrameCollector {
public:
    static constexpr size_t kHeadSize = 5;
    static constexpr uint8_t kVariableStart = 0x68;
    static constexpr uint8_t kAsduType = 0x87;   // the private type 135 carrying the text
    static constexpr size_t kAsduHeadSize = 12;

    enum class State {
        Collecting,  // wants more bytes
        Frame,       // a variable frame with its ASDU came
        NoFrame,     // the answer is no variable frame (a fixed frame, a broken head, too short)
    };

    // Forgets the answer collected so far.
    void Reset();
    // How many more bytes the answer wants (0 once it is complete).
    size_t Wanted() const;
    // Takes up to Wanted() of `bytes`; returns how many it took.
    size_t Feed(std::span<const uint8_t> bytes);
    State GetState() const { return m_state; }
    // The ASDU of a Frame.
    std::span<const uint8_t> Asdu() const;

    // The text payload of a type-135 ASDU, cut to what did arrive; nothing for another ASDU.
    static std::optional<std::string> Payload(std::span<const uint8_t> asdu);

private:
    std::vector<uint8_t> m_bytes;
    size_t m_total = kHeadSize;
    State m_state = State::Collecting;
};
