#include "platform/PseudoTerminal.h"

#include "platform/posix/FdIo.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace platform {

CPseudoTerminal::~CPseudoTerminal()
{
    Close();
}

bool CPseudoTerminal::Open(bool holdSlave)
{
    Close();
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0)
        return false;
    if (grantpt(m_master) != 0 || unlockpt(m_master) != 0) {
        Close();
        return false;
    }
    char name[128] = {};
    if (ptsname_r(m_master, name, sizeof name) != 0) {
        Close();
        return false;
    }
    m_slavePath = name;
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);

    // The client sets raw mode itself; until then the slave must not echo what the master writes.
    const int slave = ::open(m_slavePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) {
        Close();
        return false;
    }
    posix::MakeRawFd(slave);
    if (holdSlave)
        m_heldSlave = slave;
    else
        ::close(slave);
    return true;
}

void CPseudoTerminal::Close()
{
    if (m_heldSlave >= 0)
        ::close(m_heldSlave);
    if (m_master >= 0)
        ::close(m_master);
    m_heldSlave = -1;
    m_master = -1;
    m_slavePath.clear();
}

bool CPseudoTerminal::ReadClientFraming(SerialFraming& framing) const
{
    // Terminal-mode requests on the master act on the slave's settings.
    return m_master >= 0 && posix::ReadFramingFd(m_master, framing);
}

bool CPseudoTerminal::DiscardClientInput()
{
    // The held slave reaches the client's input queue itself; the master only what is on its way.
    if (m_heldSlave >= 0)
        return tcflush(m_heldSlave, TCIFLUSH) == 0;
    return m_master >= 0 && tcflush(m_master, TCOFLUSH) == 0;
}

int CPseudoTerminal::Read(void* buffer, size_t max, uint32_t timeoutMs)
{
    return posix::ReadFd(m_master, buffer, max, timeoutMs);
}

int CPseudoTerminal::Write(const void* data, size_t count)
{
    return posix::WriteAllFd(m_master, data, count, 1000);
}

} // namespace platform
