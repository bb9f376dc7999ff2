/*
 * A modem with three states, driven by arriving bytes and by Poll. Command characters collect in
 * m_line until a CR runs them; a dial command starts a wait that ends in Poll, where the
 * configured result decides whether the line is connected. Poll also completes the escape, and
 * returns the milliseconds until it has something to do, so it must be called again for either
 * wait to end.
 */
#include "stages/ModemStage.h"

#include "platform/Clock.h"

#include <algorithm>
#include <cctype>

namespace sim {

CModemStage::CModemStage(ModemConfig config) : m_config(std::move(config)), m_echo(m_config.echo)
{
    m_lastByte = platform::TickCount() - m_config.guardMs;
}

void CModemStage::Result(const std::string& text)
{
    // Verbose result codes: CR LF, the word, CR LF.
    SendDown(COutput::Bytes("\r\n" + text + "\r\n"));
}

void CModemStage::FromBelow(std::string_view bytes)
{
    const uint32_t now = platform::TickCount();
    const bool afterSilence = now - m_lastByte >= m_config.guardMs;
    m_lastByte = now;
    if (m_state == State::Dialling)
        return;  // a dialling modem ignores the line
    if (m_state == State::Connected) {
        // "+++" alone after a guard time is the escape; anything else is data for the relay.
        const bool allPlus = !bytes.empty() && std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == '+'; });
        // Only the first plus needs silence before it, so the three may arrive split, as "+" and
        // then "++". A fourth makes them all data.
        if (allPlus && (afterSilence || m_plusCount > 0) && m_plusCount + bytes.size() <= 3) {
            m_plusCount += static_cast<int>(bytes.size());
            // Not yet an escape: Poll must first see the guard time pass without another byte.
            m_escapePending = m_plusCount == 3;
            return;
        }
        // The held characters go up first to keep the order: "+" followed by "A" reaches the relay
        // as "+A".
        if (m_plusCount > 0)
            SendUp(std::string(static_cast<size_t>(m_plusCount), '+'));
        m_plusCount = 0;
        m_escapePending = false;
        SendUp(bytes);
        return;
    }
    for (char c : bytes)
        CommandByte(c);
}

void CModemStage::CommandByte(char c)
{
    // Echoed before the command runs, so the CR of "ATE0" is still echoed and stands ahead of the
    // "OK".
    if (m_echo)
        SendDown(COutput::Bytes(std::string(1, c)));
    if (c == '\n')
        return;
    if (c != '\r') {
        m_line.push_back(c);
        return;
    }
    std::string line;
    line.swap(m_line);
    RunCommand(line);
}

void CModemStage::RunCommand(const std::string& line)
{
    std::string upper = line;
    for (char& ch : upper)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    if (upper.rfind("AT", 0) != 0)
        return;  // not a command: modems ignore it
    const std::string command = upper.substr(2);
    // The whole upper-cased text after "AT" must match, so an entry with small letters never does.
    // Being tested first, a dial command or an echo switch can be refused too.
    if (std::find(m_config.refused.begin(), m_config.refused.end(), command) != m_config.refused.end()) {
        Result("ERROR");
        return;
    }
    if (command.rfind("D", 0) == 0) {
        m_state = State::Dialling;
        m_dialStart = platform::TickCount();
        return;
    }
    if (command == "E0")
        m_echo = false;
    else if (command == "E1")
        m_echo = true;
    // Reached by each command that is neither refused nor a dial, even one that changes nothing
    // here, such as a bare "AT".
    Result("OK");
}

void CModemStage::FromAbove(const COutput& output)
{
    // Without a carrier nothing of the relay reaches the line.
    if (m_state == State::Connected)
        SendDown(output);
}

uint32_t CModemStage::Poll()
{
    const uint32_t now = platform::TickCount();
    if (m_state == State::Dialling) {
        // With a delay of 2000 and 500 passed, the caller is asked to come back in 1500.
        const uint32_t waited = now - m_dialStart;
        if (waited < m_config.dialDelayMs)
            return m_config.dialDelayMs - waited;
        const bool connects = m_config.dialResult.rfind("CONNECT", 0) == 0;
        m_state = connects ? State::Connected : State::Command;
        Result(m_config.dialResult);
        // The guard time counts from the connection, so pluses sent right after it are data.
        m_lastByte = now;
        return platform::kInfinite;
    }
    if (m_escapePending) {
        const uint32_t quiet = now - m_lastByte;
        if (quiet < m_config.guardMs)
            return m_config.guardMs - quiet;
        m_escapePending = false;
        // The three held characters are dropped here and never reach the relay.
        m_plusCount = 0;
        m_state = State::Command;
        Result("OK");
    }
    return platform::kInfinite;
}

FrontEndFactory MakeModemFrontEnd(ModemConfig config)
{
    return [config](CRelay&) { return std::make_unique<CModemStage>(config); };
}

} // namespace sim
