#pragma once
// The failure dumps of one port: when a reply lacked its echo or its prompt, what was sent and
// every byte received go to "SerialDump/Dump.log" (or "Dump-<item>.log" after a read or describe
// command) in the temporary-files folder, appended, in hexadecimal and as text. Passwords are
// masked by the port's tracker; a line that carried one never names a file.

#include <QString>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

class CPasswordMask;
class CProgressLogDlg;
class QIODevice;

class CFailureDump {
public:
    // What the dump tells of the port and the failed reply.
    struct Report {
        std::string_view transmit;      // the transmit buffer
        std::string_view received;      // the receive buffer
        std::string portName;
        std::optional<int32_t> bitRate;  // on a serial port
        std::optional<size_t> echoEnd;   // where the echo ended in the receive buffer
        bool promptFound = false;
    };

    // Writes one dump; false when the file could not be written. The dump folder is made once per
    // port (again when it has gone).
    bool Write(const Report& report, const CPasswordMask& mask, CProgressLogDlg* progress);
    // The received bytes in runs that end after a line feed, each at most 256 bytes: "%02X " per
    // byte, or the text with CR as "<cr>" and LF as "<lf>"; "<no data>" for none.
    static void WriteReceived(QIODevice& file, std::string_view received, const CPasswordMask& mask, bool hex);
    // The file's name for what was sent.
    static QString FileName(std::string_view transmit, const CPasswordMask& mask);

private:
    bool m_folderMade = false;
};
