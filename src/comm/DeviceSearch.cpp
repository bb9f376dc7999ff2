/*
 * Looks for relays by opening one serial port after another, trying bit rates and, in SPA-bus
 * mode, slave addresses, and adds a text line for each relay that can be read. Search picks the
 * protocol and runs ScanBaudRates or ScanSpaBus for each port name; both work on the one
 * m_serialPort and report through the bar and the view callbacks. Stop sets a flag that the loops
 * test after their waits, so a new wait needs such a test too. TakeChoice takes a line apart again
 * by its words, so it depends on the word order that the scans write.
 */
#include "comm/DeviceSearch.h"

#include "comm/CommSettings.h"
#include "comm/ComPort.h"
#include "common/QtText.h"
#include "platform/Pump.h"

#include <QStringList>

#include <cstdio>

namespace {

// One step for each entry of kBitRates; a port with a rate limit skips some and ends lower.
constexpr int kTextBarMax = 7;
constexpr int kTextBarDone = 3;
constexpr int kSpaBarMax = 100;
// The SPA-bus scan doubles the rate from here to kLastSpaRate, so it tries 9600 and then 19200.
constexpr int32_t kFirstSpaRate = 9600;
constexpr int32_t kLastSpaRate = 19200;
// More silent addresses in a row than this end a rate.
constexpr int kMostSilentInARow = 100;
constexpr size_t kProbeLineSize = 255;     // reply lines of at most 254 bytes
// Empty lines and echoes of the probe read before the answer; a reply opens with a line feed.
constexpr int kMostSkippedProbeLines = 8;
constexpr qsizetype kShortestChoice = 7;

QString ComName(int number)
{
    return QStringLiteral("COM%1").arg(number);
}

} // namespace

// The pointers are kept, not owned. Search requires both, but the scans work on the serial port
// alone.
void CDeviceSearch::SetPorts(CComPort* networkPort, CComPort* serialPort)
{
    m_networkPort = networkPort;
    m_serialPort = serialPort;
}

void CDeviceSearch::ShowPort(const QString& label)
{
    m_portLabel = label;
    if (m_view.portChanged)
        m_view.portChanged();
}

// The values are stored before the callback, so a view that reads Bar() from it gets the new
// state.
void CDeviceSearch::SetBar(int minimum, int maximum, int value)
{
    m_bar = {minimum, maximum, value};
    if (m_view.progressChanged)
        m_view.progressChanged();
}

void CDeviceSearch::StepBar()
{
    // Past its end the bar starts again, as a stepped progress bar does.
    const int next = m_bar.value + 1;
    SetBarValue(next > m_bar.maximum ? m_bar.minimum : next);
}

// The selection is set before the callback, so a view can already read Selected() when it learns
// of the line. A later matching line takes the selection over.
void CDeviceSearch::AddLine(const QString& line, bool select)
{
    m_lines.push_back(line);
    if (select)
        m_selected = m_lines.size() - 1;
    if (m_view.lineAdded)
        m_view.lineAdded(m_lines.size() - 1);
}

void CDeviceSearch::Stop()
{
    if (!m_searching)
        return;
    // Set before Abort, so that code coming back from the interrupted wait finds the request.
    m_stopRequested = true;
    if (m_serialPort != nullptr)
        m_serialPort->Abort();
}

bool CDeviceSearch::Search()
{
    if (m_networkPort == nullptr || m_serialPort == nullptr)
        return false;
    m_searching = true;
    m_stopRequested = false;
    if (m_settings != nullptr) {
        const CCommSettings::Values& v = m_settings->Settings();
        m_serialPort->SetModem(v.enableModem != 0, QStringToUtf8(v.modemInit), QStringToUtf8(v.callCmd),
                               QStringToUtf8(v.phoneNum));
    }
    // Read once, so the whole search keeps to one protocol. Without settings it is the text
    // protocol.
    const bool spaBus = m_settings != nullptr && m_settings->Settings().spaBusMode != 0;
    for (int number = 1; number <= kLastComNumber && !m_stopRequested; ++number) {
        const QString name = ComName(number);
        ShowPort(spaBus ? name + "/SPA" : name);
        // Gives a waiting Stop its turn between ports, even when a port cannot be opened and its
        // scan ends without any wait.
        platform::PumpOneMessage();
        // In the text search COM1 and COM2 are limited to 38400; 0 means no limit for the others.
        if (spaBus)
            ScanSpaBus(name, kFirstSpaAddress, kLastSpaAddress);
        else
            ScanBaudRates(name, number <= 2 ? kFirstPortsMaxRate : 0);
    }
    // A search abandoned on foreign traffic leaves its port open; the document's port is not kept.
    if (m_serialPort->IsOpen())
        m_serialPort->Close();
    m_searching = false;
    return true;
}

// Called again for each rate before Open. It also replaces the response timeout that
// ReadSpaIdentity writes into the same settings.
void CDeviceSearch::TakeConfiguredTimeouts()
{
    if (m_settings == nullptr)
        return;
    CComPort::PortSettings& s = m_serialPort->Settings();
    s.messageTimeoutMs = m_settings->GetMessageTimeout();
    s.silenceTimeoutMs = m_settings->GetSilenceTimeout();
    s.responseTimeoutMs = m_settings->GetResponseTimeout();
}

// The value receives whatever text came, even on failure, so a caller that goes on after false has
// to clear it. Success after a retry counts like success at once.
bool CDeviceSearch::ReadIdentityItem(const char* name, QString& value)
{
    std::u16string reply;
    const int result = m_serialPort->Command(std::string("g ") + name, &reply, kStandardPrompt, false, nullptr);
    value = Utf16ToQString(reply);
    return result == kTransactDone || result == kTransactRetried;
}

// The first rate at which the device answers and gives all four items wins, and the rest are not
// tried. With a limit of 38400 the order is 38400, 19200, 9600, 4800, 2400.
int32_t CDeviceSearch::ScanBaudRates(const QString& portName, int32_t maximumRate)
{
    if (m_serialPort == nullptr)
        return 0;
    CComPort& port = *m_serialPort;
    SetBar(0, kTextBarMax, 0);
    for (const int32_t rate : kBitRates) {
        if (m_stopRequested)
            break;
        if (maximumRate > 0 && rate > maximumRate)
            continue;
        StepBar();
        TakeConfiguredTimeouts();
        port.SetSpaBusMode(false);
        // A port that cannot be opened ends the scan of this port, not just this rate.
        if (!port.Open(QStringToUtf16(portName), rate))
            break;
        port.Purge();
        // The device gets two chances at each rate, with a purge between them so that remains of
        // the first try do not disturb the second.
        if (!port.CheckAlive(false, nullptr)) {
            port.Purge();
            if (m_stopRequested || !port.CheckAlive(false, nullptr)) {
                port.Close();
                continue;
            }
        }
        QString type, serial, mainLocation, subLocation;
        if (!ReadIdentityItem("DeviceType", type) || !ReadIdentityItem("SerNo", serial) ||
            !ReadIdentityItem("MainLocation", mainLocation) || !ReadIdentityItem("SubLocation", subLocation) ||
            m_stopRequested) {
            port.Close();
            continue;
        }
        // Matched by port name only, and only when the settings are not in SPA-bus mode; the rate
        // may differ from the one set.
        const bool current =
            m_settings != nullptr && m_settings->Settings().spaBusMode == 0 && m_settings->GetPortName() == portName;
        AddLine(QStringLiteral("%1 %2 %3 (%4) %5 %6")
                    .arg(portName, QString::number(rate), type, serial, mainLocation, subLocation),
                current);
        port.Close();
        SetBarValue(kTextBarDone);
        return rate;
    }
    if (port.IsOpen())
        port.Close();
    SetBarValue(kTextBarDone);
    return 0;
}

CDeviceSearch::Probe CDeviceSearch::ProbeSpaAddress(int address)
{
    CComPort& port = *m_serialPort;
    port.SetSpaBusMode(address, kSpaProbeTimeoutMs);
    port.Purge();
    char probe[32];
    // Address 12 is probed with ">12RF:XX".
    std::snprintf(probe, sizeof probe, ">%dRF:XX", address);
    port.WriteCommand(probe);

    char line[kProbeLineSize];
    int length = -1;
    for (int skipped = 0; skipped <= kMostSkippedProbeLines; ++skipped) {
        length = port.ReadLineRaw(line, sizeof line, nullptr);
        if (m_stopRequested)
            return Probe::Silent;
        const bool echo = length > 5 && line[0] == '>';
        if (length < 0 || (length > 0 && !echo))
            break;
        // Forgets the skipped line, so that running out of reads counts as no answer and not as an
        // empty one.
        length = -1;
    }
    if (!port.IsOpen())
        return Probe::Foreign;   // nothing more to learn on this port
    // No line came, so the raw bytes decide: anything that does not begin with a carriage return
    // is another protocol, while nothing at all is silence.
    if (length < 0) {
        std::string received;
        port.GetLastReceivedBytes(received);
        return !received.empty() && received[0] != '\r' ? Probe::Foreign : Probe::Silent;
    }
    const auto size = static_cast<size_t>(length);
    // An answer needs a ":" followed by exactly two characters. Of the form "xx:yy", 5 long, it
    // carries too little and counts as Silent; "xxx:yy", 6 long, is a Relay. Lines of up to 4
    // characters are Foreign.
    if (size <= 4 || line[size - 3] != ':')
        return Probe::Foreign;
    return size <= 5 ? Probe::Silent : Probe::Relay;
}

bool CDeviceSearch::ReadSpaIdentity(QString& deviceType, QString& serial, QString& mainLocation, QString& subLocation)
{
    CComPort& port = *m_serialPort;
    port.Settings().responseTimeoutMs = kSpaItemReplyTimeoutMs;
    // Passes the address that the probe has just set, so the items are read from the relay that
    // answered.
    port.SetSpaBusMode(port.SpaAddress(), kSpaProbeTimeoutMs);
    // A relay before this one that failed a read must not leave the port refusing every command.
    port.ResetErrorFlags();
    // Purges before each read, so that a late rest of one reply is not taken for the next.
    const auto read = [&](const char* name, QString& value) {
        port.Purge();
        return ReadIdentityItem(name, value);
    };
    port.Purge();
    if (!read("DeviceType", deviceType) || !read("SerNo", serial))
        return false;
    // A relay that gives type and serial number is listed even when its locations cannot be read.
    if (!read("MainLocation", mainLocation))
        mainLocation.clear();
    if (!read("SubLocation", subLocation))
        subLocation.clear();
    return true;
}

// Stops at the first rate with a listed relay, so 19200 is tried only when 9600 gave none. A stop
// request gives 0 even if relays were found, though their lines stay in the list.
int32_t CDeviceSearch::ScanSpaBus(const QString& portName, int firstAddress, int lastAddress)
{
    if (m_serialPort == nullptr)
        return 0;
    CComPort& port = *m_serialPort;
    SetBar(0, kSpaBarMax, m_bar.value);
    for (int32_t rate = kFirstSpaRate; rate <= kLastSpaRate; rate *= 2) {
        // Address 1 only puts the port into SPA-bus mode for Open; each probe then sets its own
        // address.
        port.SetSpaBusMode(1, kSpaProbeTimeoutMs);
        if (!port.Open(QStringToUtf16(portName), rate)) {
            SetBarValue(kSpaBarMax);
            return 0;
        }
        SetBarValue(0);
        int found = 0;
        int silent = 0;
        for (int address = firstAddress; address <= lastAddress && !m_stopRequested; ++address) {
            StepBar();
            const Probe probe = ProbeSpaAddress(address);
            if (m_stopRequested)
                break;
            if (probe == Probe::Foreign)
                return 0;   // another protocol on this line: the port is left as it is
            if (probe == Probe::Silent) {
                // The 101st silent address ends the rate. After a listed relay the count starts at
                // 1, so 100 more are enough.
                if (++silent > kMostSilentInARow)
                    break;
                continue;
            }
            QString type, serial, mainLocation, subLocation;
            // A relay whose type or serial number cannot be read is passed over: it neither counts
            // as found nor resets the silent count.
            if (!ReadSpaIdentity(type, serial, mainLocation, subLocation) || m_stopRequested)
                continue;
            // Several relays can share a port here, so the address has to match as well as the
            // name.
            const bool current = m_settings != nullptr && m_settings->Settings().spaBusMode != 0 &&
                                 m_settings->GetPortName() == portName &&
                                 m_settings->GetSpaAddress().trimmed().toInt() == address;
            AddLine(QStringLiteral("%1 %2 SPA=%3 %4 (%5) %6 %7")
                        .arg(portName, QString::number(rate), QString::number(address), type, serial, mainLocation,
                             subLocation),
                    current);
            ++found;
            SetBarValue(0);
            silent = 1;
        }
        port.Close();
        if (m_stopRequested)
            return 0;
        if (found > 0) {
            SetBarValue(kSpaBarMax);
            return rate;
        }
    }
    SetBarValue(kSpaBarMax);
    return 0;
}

// From "COM3 9600 SPA=12 ..." come port COM3, speed 9600 and address 12. In a line of the text
// search the third word is normally the device type, so the address stays 0.
void CDeviceSearch::TakeChoice(const QString& line)
{
    if (m_settings == nullptr || line.size() < kShortestChoice || !line.startsWith(QStringLiteral("COM")))
        return;
    const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
    if (words.size() < 2)
        return;
    int address = 0;
    if (words.size() >= 3 && words[2].startsWith(QStringLiteral("SPA=")))
        address = words[2].mid(4).toInt();
    m_settings->SetPortName(words[0]);
    m_settings->SetSpeed(words[1]);
    m_settings->SetSpaAddress(address);
}
