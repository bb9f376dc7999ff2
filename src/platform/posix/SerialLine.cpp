// Linux serial line over the kernel's termios2 interface, which sets any bit rate (BOTHER). The
// C library's <termios.h> cannot be included beside <asm/termbits.h>, so everything here goes
// through ioctl.

#include "platform/SerialLine.h"

#include "platform/posix/FdIo.h"

#include <asm/termbits.h>
#include <cerrno>
#include <fcntl.h>
#include <linux/serial.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace platform {
namespace {

// Names the errno values that mean the same in whichever call set them; the rest take the caller's
// fallback. EIO, for example, becomes SetupFailed in Configure but WriteFailed in Drain.
SerialError FromErrno(int err, SerialError fallback)
{
    switch (err) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return SerialError::NotFound;
    // open reports EBUSY for a terminal in exclusive mode, and flock with LOCK_NB reports
    // EWOULDBLOCK when another program holds the lock, so both of Open's guards end up here.
    case EBUSY:
    case EWOULDBLOCK:
        return SerialError::Busy;
    case EACCES:
    case EPERM:
        return SerialError::AccessDenied;
    case ENOTTY:
        return SerialError::NotATerminal;
    default:
        return fallback;
    }
}

// Modem-line requests a pseudo-terminal or a simple driver does not know.
bool IsRefusedModemCall(int err)
{
    // ModemLine and SetBreak count these as success, so code that sets DTR, RTS or break also runs
    // over a pseudo-terminal.
    return err == ENOTTY || err == EINVAL || err == EOPNOTSUPP;
}

} // namespace

namespace posix {

// Leaves framing untouched when the query fails. Only CS7 is told apart; other character sizes
// read as 8, which matches the two sizes Configure accepts.
bool ReadFramingFd(int fd, SerialFraming& framing)
{
    termios2 tio{};
    if (ioctl(fd, TCGETS2, &tio) != 0)
        return false;
    // With TCGETS2 the speed is a plain number, not a Bxxx code. The output speed stands for both
    // directions, since Configure sets them equal.
    framing.bitRate = tio.c_ospeed;
    framing.dataBits = (tio.c_cflag & CSIZE) == CS7 ? 7 : 8;
    framing.parity = (tio.c_cflag & PARENB) == 0 ? SerialParity::None
                     : (tio.c_cflag & PARODD) != 0 ? SerialParity::Odd
                                                  : SerialParity::Even;
    framing.stopBits = (tio.c_cflag & CSTOPB) != 0 ? 2 : 1;
    return true;
}

// Changes only the flags named here in the settings read back from the terminal, so bit rate,
// character size, parity and stop bits stay as they were until Configure sets them.
bool MakeRawFd(int fd)
{
    termios2 tio{};
    if (ioctl(fd, TCGETS2, &tio) != 0)
        return false;
    // No echo, no line editing, no translation of CR or LF, no flow control, no signals.
    tio.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF |
                                          IXANY | INPCK | IGNPAR);
    tio.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    tio.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    // CREAD turns the receiver on; CLOCAL makes the line ignore carrier detect, so a cable without
    // that signal still works.
    tio.c_cflag |= CREAD | CLOCAL;
    tio.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
    // With both at 0 a read returns at once with whatever has arrived, even nothing. Waiting is
    // therefore left to the timeout passed to posix::ReadFd.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    return ioctl(fd, TCSETS2, &tio) == 0;
}

} // namespace posix

CSerialLine::~CSerialLine()
{
    Close();
}

// Until m_fd is set, a failing step must close the local descriptor itself; from then on Close
// does it and also lifts exclusive mode. The framing is not set here: Configure does that on the
// open line.
SerialError CSerialLine::Open(const std::string& path)
{
    Close();
    // O_NOCTTY keeps the line from becoming the process's controlling terminal, O_NONBLOCK keeps
    // open from waiting for carrier, and O_CLOEXEC keeps programs started later from inheriting
    // the descriptor.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return FromErrno(errno, SerialError::NotFound);
    if (!isatty(fd)) {
        ::close(fd);
        return SerialError::NotATerminal;
    }
    // Not shared: an advisory lock against other programs, and the terminal's exclusive mode
    // against further opens (which root may override).
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, because close may overwrite errno.
        const int err = errno;
        ::close(fd);
        return FromErrno(err, SerialError::Busy);
    }
    // The result is ignored: the lock above is already held, and exclusive mode only adds to it.
    ioctl(fd, TIOCEXCL);
    m_fd = fd;

    if (!posix::MakeRawFd(m_fd)) {
        // Close makes two system calls, so the reason for the failure has to be kept before it
        // runs.
        const int err = errno;
        Close();
        return FromErrno(err, SerialError::SetupFailed);
    }
    return SerialError::None;
}

// Does nothing on a line that is already closed, so Open and the destructor call it without a
// check.
void CSerialLine::Close()
{
    if (m_fd >= 0) {
        // Exclusive mode belongs to the terminal, not to this descriptor; it would outlast the
        // close if another process still had the terminal open.
        ioctl(m_fd, TIOCNXCL);
        ::close(m_fd);
        m_fd = -1;
    }
}

// Values out of range are refused before the terminal is touched. The new settings go in with a
// single TCSETS2, built on the current ones, so the raw mode from MakeRawFd is kept.
SerialError CSerialLine::Configure(const SerialFraming& framing)
{
    if (m_fd < 0)
        return SerialError::Closed;
    if (framing.bitRate == 0 || (framing.dataBits != 7 && framing.dataBits != 8) ||
        (framing.stopBits != 1 && framing.stopBits != 2))
        return SerialError::SetupFailed;
    termios2 tio{};
    if (ioctl(m_fd, TCGETS2, &tio) != 0)
        return FromErrno(errno, SerialError::SetupFailed);

    // The old choices must be cleared before new ones are set. CS7 shares its bits with CS8, so
    // adding it to a leftover CS8 would still give 8 data bits. The shifted CBAUD is the separate
    // input speed field.
    tio.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT) | CSIZE | PARENB | PARODD | CSTOPB);
    // BOTHER in both speed fields makes the kernel take c_ispeed and c_ospeed as numbers, so a
    // rate such as 250000 needs no constant of its own.
    tio.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    tio.c_ispeed = framing.bitRate;
    tio.c_ospeed = framing.bitRate;
    tio.c_cflag |= framing.dataBits == 7 ? CS7 : CS8;
    // PARENB alone means even parity; PARODD turns it into odd.
    if (framing.parity != SerialParity::None)
        tio.c_cflag |= PARENB;
    if (framing.parity == SerialParity::Odd)
        tio.c_cflag |= PARODD;
    if (framing.stopBits == 2)
        tio.c_cflag |= CSTOPB;
    if (ioctl(m_fd, TCSETS2, &tio) != 0)
        return FromErrno(errno, SerialError::SetupFailed);
    return SerialError::None;
}

SerialError CSerialLine::ReadFraming(SerialFraming& framing) const
{
    if (m_fd < 0)
        return SerialError::Closed;
    return posix::ReadFramingFd(m_fd, framing) ? SerialError::None : SerialError::SetupFailed;
}

int CSerialLine::Read(void* buffer, size_t max, uint32_t timeoutMs)
{
    return posix::ReadFd(m_fd, buffer, max, timeoutMs);
}

int CSerialLine::Write(const void* data, size_t count)
{
    return posix::WriteAllFd(m_fd, data, count, 1000);
}

// A closed line and a failed query both give 0, so the result cannot tell them from an empty
// queue.
int CSerialLine::BytesWaiting() const
{
    if (m_fd < 0)
        return 0;
    int n = 0;
    if (ioctl(m_fd, FIONREAD, &n) != 0)
        return 0;
    return n;
}

// Throws away bytes still queued in the kernel, where Drain waits for them to go out. A value
// other than Input or Output clears both queues.
SerialError CSerialLine::Purge(PurgeWhich which)
{
    if (m_fd < 0)
        return SerialError::Closed;
    const int queue = which == PurgeWhich::Input ? TCIFLUSH : which == PurgeWhich::Output ? TCOFLUSH : TCIOFLUSH;
    if (ioctl(m_fd, TCFLSH, queue) != 0)
        return FromErrno(errno, SerialError::SetupFailed);
    return SerialError::None;
}

SerialError CSerialLine::Drain()
{
    if (m_fd < 0)
        return SerialError::Closed;
    // TCSBRK with a nonzero argument waits until all output is sent (tcdrain).
    if (ioctl(m_fd, TCSBRK, 1) != 0)
        return FromErrno(errno, SerialError::WriteFailed);
    return SerialError::None;
}

// bit is a TIOCM_ mask. TIOCMBIS and TIOCMBIC change only the bits in it, so switching DTR leaves
// RTS alone and no read of the current state is needed.
SerialError CSerialLine::ModemLine(int bit, bool on)
{
    if (m_fd < 0)
        return SerialError::Closed;
    if (ioctl(m_fd, on ? TIOCMBIS : TIOCMBIC, &bit) != 0 && !IsRefusedModemCall(errno))
        return FromErrno(errno, SerialError::SetupFailed);
    return SerialError::None;
}

SerialError CSerialLine::SetDtr(bool on)
{
    return ModemLine(TIOCM_DTR, on);
}

SerialError CSerialLine::SetRts(bool on)
{
    return ModemLine(TIOCM_RTS, on);
}

// The break condition lasts until a second call with false; nothing here times it.
SerialError CSerialLine::SetBreak(bool on)
{
    if (m_fd < 0)
        return SerialError::Closed;
    if (ioctl(m_fd, on ? TIOCSBRK : TIOCCBRK) != 0 && !IsRefusedModemCall(errno))
        return FromErrno(errno, SerialError::SetupFailed);
    return SerialError::None;
}

// Reads the driver's RS-485 settings first, so that fields not changed here, such as the delays,
// are written back as they were. A driver that refuses either request gives Unsupported.
SerialError CSerialLine::SetRtsOnSend(bool on)
{
    if (m_fd < 0)
        return SerialError::Closed;
    serial_rs485 rs485{};
    if (ioctl(m_fd, TIOCGRS485, &rs485) != 0)
        return SerialError::Unsupported;
    if (on)
        rs485.flags |= SER_RS485_ENABLED | SER_RS485_RTS_ON_SEND;
    else
        rs485.flags &= ~static_cast<uint32_t>(SER_RS485_ENABLED);
    // Cleared in both cases, so that with the mode on, RTS is active while sending and drops
    // afterwards.
    rs485.flags &= ~static_cast<uint32_t>(SER_RS485_RTS_AFTER_SEND);
    if (ioctl(m_fd, TIOCSRS485, &rs485) != 0)
        return SerialError::Unsupported;
    return SerialError::None;
}

} // namespace platform
