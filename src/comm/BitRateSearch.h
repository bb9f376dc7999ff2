#pragma once
// The bit rates of a serial device port: the local line's rate, the search for the rate at which
// the device answers, moving the device's own port to another rate, telling a running firmware
// from its loader by their answer to a line end, and finding a starting device's rate from the
// bytes it sends after a break. Rates used: 9600, 19200, 38400, 187500 and 250000 bit/s.

#include <cstdint>
#include <vector>

class CComPort;
class CPortLine;
class CProgressLogDlg;

class CBitRateSearch {
public:
    static constexpr int32_t kRate9600 = 9600;
    static constexpr int32_t kRate19200 = 19200;
    static constexpr int32_t kRate38400 = 38400;
    static constexpr int32_t kRate187500 = 187500;
    static constexpr int32_t kRate250000 = 250000;

    explicit CBitRateSearch(CComPort& port);

    // The local line's rate between pauses that let the line settle, then purged: 1, 0 on a
    // closed port, the PortType on a port that is no serial line.
    int SetLocalRate(int32_t rate);
    // The line for the boot loader: at `rate` with DTR dropped, or (0) back at the configured
    // rate with DTR raised; purged afterwards.
    void SetBootLine(int32_t rate, CProgressLogDlg* progress);
    // "COM3 38400 bps" on a serial port.
    void LogPortAndRate(CProgressLogDlg* progress);
    // The rate the device answers at, over the current rate, 38400, then by `kind`, 19200 and 9600.
    int32_t Detect(int kind, CProgressLogDlg* progress);
    int32_t FindDeviceRate(CProgressLogDlg* progress);
    int32_t FamilyRate(CProgressLogDlg* progress);
    bool ChangeDeviceRate(CProgressLogDlg* progress, int32_t rate);
    int32_t DetectRunningProgram(CProgressLogDlg* progress, int& mode);
    int32_t AutoBaudWithBreak(CProgressLogDlg* progress, uint32_t timeLimitMs);

    // The candidates of Detect, in order, for a line at `current`.
    static std::vector<int32_t> SearchOrder(int32_t current, int kind);

private:
    CComPort& m_port;
    CPortLine& m_line;
};
