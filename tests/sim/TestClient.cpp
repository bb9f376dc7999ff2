/*
 * Gives tests one set of calls over two transports, a TCP socket to the local host or a serial
 * line. Each factory fills just one of m_socket and m_line, and sending and reading choose by
 * whether the socket is set. The timed reads all loop over ReadSome, whose first failure sets
 * m_closed for good and so ends them early.
 */
#include "TestClient.h"

#include "platform/Clock.h"

std::unique_ptr<CTestClient> CTestClient::Tcp(uint16_t port)
{
    auto client = std::make_unique<CTestClient>();
    client->m_socket.emplace();
    if (!client->m_socket->Connect("127.0.0.1", port, 5000))
        return nullptr;
    return client;
}

std::unique_ptr<CTestClient> CTestClient::Serial(const std::string& path, uint32_t bitRate, int stopBits)
{
    auto client = std::make_unique<CTestClient>();
    client->m_line = std::make_unique<platform::CSerialLine>();
    if (client->m_line->Open(path) != platform::SerialError::None ||
        client->m_line->Configure({bitRate, 8, platform::SerialParity::None, stopBits}) != platform::SerialError::None)
        return nullptr;
    return client;
}

bool CTestClient::SwitchBitRate(uint32_t bitRate)
{
    // False for a TCP client. The purge comes after the new rate is set, so bytes received at the
    // old one go too.
    return m_line != nullptr &&
           m_line->Configure({bitRate, 8, platform::SerialParity::None, 1}) == platform::SerialError::None &&
           m_line->Purge(platform::PurgeWhich::Both) == platform::SerialError::None;
}

bool CTestClient::Send(std::string_view bytes)
{
    const int n = m_socket ? m_socket->Send(bytes.data(), bytes.size()) : m_line->Write(bytes.data(), bytes.size());
    // A partial write counts as failure, as does a negative result.
    return n == static_cast<int>(bytes.size());
}

std::string CTestClient::ReadSome(uint32_t timeoutMs)
{
    char buffer[4096];
    const int n = m_socket ? m_socket->Receive(buffer, sizeof buffer, timeoutMs)
                           : m_line->Read(buffer, sizeof buffer, timeoutMs);
    if (n < 0) {
        m_closed = true;
        return {};
    }
    return std::string(buffer, static_cast<size_t>(n));
}

std::string CTestClient::ReadUntil(std::string_view end, uint32_t timeoutMs)
{
    const uint32_t start = platform::TickCount();
    std::string text;
    // Only the tail is compared: if "\r\nx" arrives in one read, "\r\n" does not end the wait.
    while (!m_closed && !std::string_view(text).ends_with(end) && !platform::TicksElapsed(start, timeoutMs))
        text += ReadSome(timeoutMs - platform::TicksSince(start));
    return text;
}

std::string CTestClient::ReadCount(size_t count, uint32_t timeoutMs)
{
    const uint32_t start = platform::TickCount();
    std::string text;
    // May return more than asked: with count 3, ten bytes arriving together are all kept.
    while (!m_closed && text.size() < count && !platform::TicksElapsed(start, timeoutMs))
        text += ReadSome(timeoutMs - platform::TicksSince(start));
    return text;
}

std::string CTestClient::ReadFor(uint32_t ms)
{
    // No text reaches npos bytes, so only the time or a failed read ends this.
    return ReadCount(std::string::npos, ms);
}

std::string CTestClient::Ask(std::string_view line, uint32_t timeoutMs)
{
    if (!Send(line))
        return {};
    return ReadUntil("> ", timeoutMs);
}
