/*
 * Turns a byte stream into link frames and answers them. FromBelow gathers bytes in m_input and
 * has TakeFrame cut from its front until nothing more can be decided; an intact frame for this
 * station goes to Serve, which acknowledges it, passes a payload up or hands out waiting bytes.
 * FromAbove sends nothing itself but appends to m_class1, which shrinks only when a class 1 poll
 * is served, so the master sets the pace of the answers.
 */
#include "stages/Iec103Stage.h"

#include <algorithm>

namespace sim {

namespace {

constexpr uint8_t kFixed = 0x10;
constexpr uint8_t kVariable = 0x68;
constexpr uint8_t kStop = 0x16;
constexpr uint8_t kType135 = 0x87;
// Bytes before the payload in a type-135 ASDU; the last of them, at index 11, is the payload
// length.
constexpr size_t kAsduHead = 12;
// The frame's length byte counts control, address, ASDU head and payload: 2 + 12 + 241 = 255, the
// most one byte can hold.
constexpr size_t kMostPayload = 241;

// Secondary control fields.
constexpr uint8_t kAck = 0x00;
constexpr uint8_t kUserData = 0x08;
constexpr uint8_t kNoData = 0x09;

uint8_t Byte(char c)
{
    return static_cast<uint8_t>(c);
}

uint8_t Sum(std::string_view bytes)
{
    unsigned sum = 0;
    for (char c : bytes)
        sum += Byte(c);
    // Keeps the low eight bits, so a total of 0x153 gives 0x53.
    return static_cast<uint8_t>(sum);
}

} // namespace

void CIec103Stage::FromBelow(std::string_view bytes)
{
    m_input.append(bytes);
    while (TakeFrame()) {
    }
}

void CIec103Stage::FromAbove(const COutput& output)
{
    // Only the bytes are kept, in order; delays and a hang-up in the answer have no effect here.
    for (const CTimedBytes& step : output.steps)
        m_class1 += step.bytes;
}

// True means that the input became shorter, by a frame or by one rejected byte, and is worth
// another try.
bool CIec103Stage::TakeFrame()
{
    // Anything before a start byte is line noise.
    const size_t start = m_input.find_first_of(std::string{char(kFixed), char(kVariable)});
    m_input.erase(0, start == std::string::npos ? m_input.size() : start);
    if (m_input.empty())
        return false;
    if (Byte(m_input[0]) == kFixed) {
        if (m_input.size() < 5)
            return false;
        const std::string frame = m_input.substr(0, 5);
        if (Byte(frame[4]) != kStop || Byte(frame[3]) != Sum(frame.substr(1, 2))) {
            // Only the start byte goes, because a real frame may begin among the bytes after it.
            m_input.erase(0, 1);
            return true;
        }
        m_input.erase(0, 5);
        if (Byte(frame[2]) == m_config.linkAddress)
            Serve(Byte(frame[1]), {});
        return true;
    }
    if (m_input.size() < 4)
        return false;
    const size_t length = Byte(m_input[1]);
    // The length stands twice and must agree; below 2 there would be no control and address bytes
    // to read from the body.
    if (m_input[2] != m_input[1] || Byte(m_input[3]) != kVariable || length < 2) {
        m_input.erase(0, 1);
        return true;
    }
    // Around the body stand four leading bytes, the sum and the stop byte.
    const size_t total = length + 6;
    if (m_input.size() < total)
        return false;
    // A copy, since body points into it and must outlive the erase from m_input.
    const std::string frame = m_input.substr(0, total);
    const std::string_view body = std::string_view(frame).substr(4, length);
    if (Byte(frame[total - 1]) != kStop || Byte(frame[total - 2]) != Sum(body)) {
        m_input.erase(0, 1);
        return true;
    }
    m_input.erase(0, total);
    if (Byte(body[1]) == m_config.linkAddress)
        Serve(Byte(body[0]), body.substr(2));
    return true;
}

void CIec103Stage::Serve(uint8_t control, std::string_view asdu)
{
    // The upper four bits of the control byte play no part in the choice.
    switch (control & 0x0F) {
    case 0x00:  // reset of the remote link
        SendDown(COutput::Bytes(Fixed(kAck)));
        break;
    case 0x03:  // send/confirm user data
        SendDown(COutput::Bytes(Fixed(kAck)));
        if (asdu.size() >= kAsduHead && Byte(asdu[0]) == kType135) {
            // A length byte that claims more than arrived is cut down: 20 claimed with 15 present
            // passes 15 up.
            const size_t n = std::min<size_t>(Byte(asdu[11]), asdu.size() - kAsduHead);
            SendUp(asdu.substr(kAsduHead, n));
        }
        break;
    case 0x0A: {  // request class 1 data
        if (m_class1.empty()) {
            SendDown(COutput::Bytes(Fixed(kNoData)));
            break;
        }
        // With 300 bytes waiting, one poll takes 241, the next 59, and a third is told there is no
        // data.
        const std::string payload = m_class1.substr(0, kMostPayload);
        m_class1.erase(0, payload.size());
        const auto address = static_cast<char>(m_config.linkAddress);
        // Type 135, one element, cause 1, common address, function and information numbers, then
        // fields the master leaves alone, and the payload length.
        std::string asduOut{char(kType135), char(0x81), char(0x01), address, char(kType135), char(0xFF),
                            char(0xFF), char(0x00), char(0xFF), char(0x01), char(0x00)};
        asduOut += static_cast<char>(payload.size());
        asduOut += payload;
        SendDown(COutput::Bytes(Variable(kUserData, asduOut)));
        break;
    }
    default:
        break;
    }
}

std::string CIec103Stage::Fixed(uint8_t control) const
{
    const auto address = static_cast<char>(m_config.linkAddress);
    const std::string fields{static_cast<char>(control), address};
    return std::string{char(kFixed)} + fields + static_cast<char>(Sum(fields)) + char(kStop);
}

std::string CIec103Stage::Variable(uint8_t control, const std::string& asdu) const
{
    const std::string body = std::string{static_cast<char>(control), static_cast<char>(m_config.linkAddress)} + asdu;
    const auto length = static_cast<char>(body.size());
    return std::string{char(kVariable), length, length, char(kVariable)} + body + static_cast<char>(Sum(body)) +
           char(kStop);
}

FrontEndFactory MakeIec103FrontEnd(Iec103Config config)
{
    return [config](CRelay&) { return std::make_unique<CIec103Stage>(config); };
}

} // namespace sim
