/*
 * Ties one relay to the ways of reaching it: the constructor builds the relay and fills its
 * command table, and TCP, the pseudo-terminal or a caller's own socket then serve sessions on that
 * same relay. The front ends added beforehand and the TCP idle limit are handed over when serving
 * starts. Item values can be read and changed from outside while sessions run, because those
 * methods take the relay's lock.
 */
#include "Simulator.h"

#include "commands/AccessCommands.h"
#include "commands/BitRateCommand.h"
#include "commands/ChoiceSetCommand.h"
#include "commands/DeviceCommands.h"
#include "commands/EventCommands.h"
#include "commands/FileCommands.h"
#include "commands/GroupCommands.h"
#include "commands/ItemCommands.h"
#include "commands/LineCommands.h"
#include "commands/MatrixCommands.h"
#include "commands/MenuCommands.h"
#include "commands/MultiSetCommand.h"
#include "commands/PlayerCommands.h"
#include "commands/RecordCommands.h"
#include "commands/SclCommands.h"
#include "links/PtyTransport.h"
#include "links/TcpLink.h"
#include "links/TcpTransport.h"

namespace sim {

CSimulator::CSimulator(CSimDevice device) : m_relay(std::make_unique<CRelay>(std::move(device)))
{
    RegisterItemCommands(m_relay->commands);
    RegisterGroupCommands(m_relay->commands);
    RegisterMenuCommands(m_relay->commands);
    RegisterFileCommands(m_relay->commands);
    RegisterMultiSetCommand(m_relay->commands);
    // The access, bit rate and choice commands each copy the "s" handler they find and register
    // their own around it, so the item commands must come first. Of these three, the one
    // registered last sees a line first: "s X=#2" is tried as a choice number, then as a bit rate,
    // then as a password.
    RegisterAccessCommands(m_relay->commands);
    RegisterDeviceCommands(m_relay->commands);
    RegisterBitRateCommand(m_relay->commands);
    RegisterChoiceSetCommand(m_relay->commands);
    RegisterSclCommands(m_relay->commands);
    RegisterMatrixCommands(m_relay->commands);
    RegisterRecordCommands(m_relay->commands);
    RegisterEventCommands(m_relay->commands);
    RegisterPlayerCommands(m_relay->commands);
    RegisterLineCommands(m_relay->commands);
}

CSimulator::~CSimulator()
{
    // Ends serving while the relay and the front ends given to the transports still exist.
    Stop();
}

void CSimulator::AddFrontEnd(FrontEndFactory factory)
{
    m_frontEnds.push_back(std::move(factory));
}

bool CSimulator::StartTcp(uint16_t port)
{
    std::string why;
    return StartTcp(port, why);
}

bool CSimulator::StartTcp(uint16_t port, std::string& why)
{
    if (m_tcp) {
        why = "already serving on TCP";
        return false;
    }
    auto transport = std::make_unique<CTcpTransport>(*m_relay, m_frontEnds, m_tcpIdleMs);
    if (!transport->Start(port, why))
        return false;
    // Kept only once it has started, so a failed start leaves the pointer null and another port
    // can be tried.
    m_tcp = std::move(transport);
    return true;
}

void CSimulator::ServeTcpClient(platform::CTcpSocket socket, std::stop_token stop)
{
    CTcpLink link(std::move(socket), m_tcpIdleMs);
    ServeRelaySession(*m_relay, m_frontEnds, link, std::move(stop), nullptr);
}

bool CSimulator::StartPty()
{
    if (m_pty)
        return false;
    auto transport = std::make_unique<CPtyTransport>(*m_relay, m_frontEnds);
    if (!transport->Start())
        return false;
    m_pty = std::move(transport);
    return true;
}

void CSimulator::Stop()
{
    m_tcp.reset();
    m_pty.reset();
}

uint16_t CSimulator::TcpPort() const
{
    return m_tcp ? m_tcp->Port() : 0;
}

std::string CSimulator::PtyPath() const
{
    return m_pty ? m_pty->SlavePath() : std::string();
}

bool CSimulator::SetValue(std::string_view name, size_t element, std::string value)
{
    std::lock_guard lock(m_relay->mutex);
    CSimItem* item = m_relay->device.FindItem(name);
    if (item == nullptr || element >= item->values.size())
        return false;
    // Written straight into the item, without asking IsWritable or looking at its range.
    item->values[element] = std::move(value);
    return true;
}

std::optional<std::string> CSimulator::Value(std::string_view name, size_t element) const
{
    std::lock_guard lock(m_relay->mutex);
    const CSimItem* item = m_relay->device.FindItem(name);
    if (item == nullptr || element >= item->values.size())
        return std::nullopt;
    // A copy, so the caller can use it after the lock is released.
    return item->values[element];
}

void CSimulator::QueueInfoLine(std::string text)
{
    std::lock_guard lock(m_relay->mutex);
    m_relay->device.QueueInfoLine(std::move(text));
}

} // namespace sim
