// CComPort: the trace file and the failure dumps, with the last received bytes they show, every
// password in them masked.

#include "comm/ComPort.h"

#include <algorithm>

bool CComPort::OpenTraceFile()
{
    if (m_trace.Open())
        return true;
    Close();
    return false;
}

void CComPort::TraceLine(std::string_view tag, std::string_view data)
{
    m_trace.Line(tag, data, m_passwordMask, tag == "TX");
}

bool CComPort::WriteDumpFile(CProgressLogDlg* progress, bool promptFound, std::optional<size_t> echoEnd)
{
    if (!m_settings.dumpsEnabled)
        return false;
    CFailureDump::Report report;
    report.transmit = TxText();
    report.received = RxText();
    GetPortName(report.portName);
    if (GetPortType() == kPortTypeSerial)
        report.bitRate = GetBaudRate();
    report.echoEnd = echoEnd;
    report.promptFound = promptFound;
    return m_dump.Write(report, m_passwordMask, progress);
}

void CComPort::DumpRxBuffer(QIODevice& file, bool hex) const
{
    CFailureDump::WriteReceived(file, RxText(), m_passwordMask, hex);
}

void CComPort::KeepLastReceived(const char* data, size_t length, bool firstBytes)
{
    if (firstBytes) {
        std::string window(data, std::min(length, kLastRxBytes));
        m_passwordMask.Apply(window);
        m_lastRxBytes = std::move(window);
        return;
    }
    // Mask from the start of the line, so that a password cut by the window is still found.
    const size_t from = length > kLastRxBytes ? length - kLastRxBytes : 0;
    size_t context = from;
    while (context > 0 && data[context - 1] != '\n' && data[context - 1] != '\r')
        --context;
    std::string text(data + context, length - context);
    m_passwordMask.Apply(text);
    m_lastRxBytes = text.substr(from - context);
}

void CComPort::SaveLastRxBytes(size_t position)
{
    if (m_rxBuffer.empty())
        return;
    KeepLastReceived(m_rxBuffer.data(), std::min(position, kRxAreaSize), false);
}
