/*
 * Holds the communication settings in one set of values, moves them to and from the current
 * profile, and works out the port list and which controls apply. A single key table drives both
 * loading and saving, so the two cannot drift apart. Numeric settings such as timeouts stay as
 * text and are parsed each time a getter is called. Setters change only the values in memory,
 * which reach the profile through SaveSettings. The port list part keeps the time of its last fill
 * to decide when a new one is due.
 */
#include "comm/CommSettings.h"

#include "common/SerialPortList.h"
#include "common/QtText.h"
#include "platform/Clock.h"
#include "platform/Profile.h"

namespace {

const QString kSection = QStringLiteral("Communication");
constexpr uint32_t kShortestResponseMs = 99;
constexpr uint32_t kDefaultResponseMs = 8000;
constexpr uint32_t kZeroTimeoutMs = 500;
constexpr uint32_t kModemResponseFactor = 5;

// Zero stands for empty, negative, non-numeric and overflowing text as well as for a real "0", so
// callers must treat all of these alike.
uint32_t Number(const QString& text)
{
    bool ok = false;
    const uint value = text.trimmed().toUInt(&ok);
    return ok ? value : 0;
}

// Text "3" gives 3000, while "0" or unreadable text gives 500, so the result is not zero for a
// blank setting.
uint32_t SecondsToMs(const QString& text)
{
    const uint32_t seconds = Number(text);
    return seconds == 0 ? kZeroTimeoutMs : seconds * 1000;
}

} // namespace

CCommSettings::CCommSettings(ISerialPortList& ports) : m_ports(ports)
{
    LoadSettings();
}

// The 23 keys of the section, in the profile's order, each with its member.
struct CCommSettings::Key {
    const char* name;
    // An entry sets exactly one of the two member pointers; loading and saving test this one first
    // and otherwise use the number without a check.
    QString Values::*text = nullptr;
    int Values::*number = nullptr;
};

const std::array<CCommSettings::Key, 23>& CCommSettings::Keys()
{
    static const std::array<Key, 23> keys{{
        {"Port", &Values::port},
        {"Speed", &Values::speed},
        {"Parity", &Values::parity},
        {"AutoComPort", nullptr, &Values::autoComPort},
        {"NetAddr", &Values::netAddr},
        {"NetPort", &Values::netPort},
        {"EnableFileNetAddr", nullptr, &Values::enableFileNetAddr},
        {"SpaBusMode", nullptr, &Values::spaBusMode},
        {"SpaAddr", &Values::spaAddr},
        {"QVL_IEC103_Mode", nullptr, &Values::iec103Mode},
        {"ResponseTimeout", &Values::responseTimeout},
        {"SilenceTimeout", &Values::silenceTimeout},
        {"MsgTimeout", &Values::msgTimeout},
        {"TransmitDelay", &Values::transmitDelay},
        {"EnableModem", nullptr, &Values::enableModem},
        {"ModemInit", &Values::modemInit},
        {"CallCmd", &Values::callCmd},
        {"PhoneNum", &Values::phoneNum},
        {"DisConTimeout", nullptr, &Values::disConTimeout},
        {"EnableDisConTimeout", nullptr, &Values::enableDisConTimeout},
        {"DirMode", nullptr, &Values::dirMode},
        {"RefreshViewAfterChange", nullptr, &Values::refreshViewAfterChange},
        {"EnableSerialDump", nullptr, &Values::enableSerialDump},
    }};
    return keys;
}

void CCommSettings::LoadSettings()
{
    // Without a current profile the values stay as they were.
    const platform::CProfile* profile = platform::CProfile::Current();
    if (profile == nullptr)
        return;
    for (const Key& key : Keys()) {
        if (key.text != nullptr)
            m_values.*key.text = profile->GetString(kSection, key.name, m_values.*key.text);
        else
            m_values.*key.number = profile->GetInt(kSection, key.name, m_values.*key.number);
    }
}

void CCommSettings::SaveSettings() const
{
    platform::CProfile* profile = platform::CProfile::Current();
    if (profile == nullptr)
        return;
    for (const Key& key : Keys()) {
        if (key.text != nullptr)
            profile->WriteString(kSection, key.name, m_values.*key.text);
        else
            profile->WriteInt(kSection, key.name, m_values.*key.number);
    }
    profile->Sync();
}

void CCommSettings::SetNetAddress(int a, int b, int c, int d)
{
    m_values.netAddr = QString::asprintf("%d.%d.%d.%d", a, b, c, d);
}

size_t CCommSettings::GetNetPort(std::string& out) const
{
    out = QStringToUtf8(m_values.netPort);
    return out.size();
}

// Not const, because a value of 99 or less, or an unreadable one, is replaced by 8000 both in
// memory and in the profile. "100" is returned as 100, "99" becomes 8000.
uint32_t CCommSettings::GetResponseTimeout()
{
    const uint32_t ms = Number(m_values.responseTimeout);
    if (ms > kShortestResponseMs)
        return ms;
    m_values.responseTimeout = QString::number(kDefaultResponseMs);
    if (platform::CProfile* profile = platform::CProfile::Current())
        profile->WriteString(kSection, "ResponseTimeout", m_values.responseTimeout);
    return kDefaultResponseMs;
}

uint32_t CCommSettings::GetSilenceTimeout() const
{
    return SecondsToMs(m_values.silenceTimeout);
}

uint32_t CCommSettings::GetMessageTimeout() const
{
    return SecondsToMs(m_values.msgTimeout);
}

uint32_t CCommSettings::GetTransmitDelay() const
{
    return Number(m_values.transmitDelay);
}

// An address outside the range switches the mode off but leaves the previous address text in
// place.
void CCommSettings::SetSpaAddress(int address)
{
    if (address >= kFirstSpaAddress && address <= kLastSpaAddress) {
        m_values.spaBusMode = 1;
        m_values.spaAddr = QString::number(address);
    } else {
        m_values.spaBusMode = 0;
    }
}

// The modem, dialling and disconnect settings and enableFileNetAddr are left alone, so assigning a
// whole default Values here would lose them.
void CCommSettings::RestoreDefaults()
{
    const Values defaults;
    Values& v = m_values;
    v.port = defaults.port;
    v.parity = defaults.parity;
    v.speed = defaults.speed;
    v.netPort = defaults.netPort;
    v.netAddr = defaults.netAddr;
    v.silenceTimeout = defaults.silenceTimeout;
    v.responseTimeout = defaults.responseTimeout;
    v.msgTimeout = defaults.msgTimeout;
    v.transmitDelay = defaults.transmitDelay;
    v.spaBusMode = 0;
    v.iec103Mode = 0;
    v.autoComPort = 0;
    v.enableSerialDump = 0;
    v.dirMode = 1;
    v.refreshViewAfterChange = 1;
}

// The timeout is scaled relative to its present value, so call this only when the modem choice
// really changes: 8000 becomes 40000 when on and 8000 again when off, but a second call with on
// would give 200000.
void CCommSettings::UseModem(bool on)
{
    m_values.enableModem = on ? 1 : 0;
    const uint32_t response = Number(m_values.responseTimeout);
    m_values.responseTimeout =
        QString::number(on ? response * kModemResponseFactor : response / kModemResponseFactor);
}

CCommSettings::ControlStates CCommSettings::ControlsFor(const QString& port, bool useModem, bool spaBusMode,
                                                        bool disconnect)
{
    ControlStates states;
    // Matches the "Network" entry that FillPortList adds; the test is case-sensitive.
    states.network = port.contains(QStringLiteral("Net"));
    states.serial = !states.network;
    states.modem = states.serial && useModem;
    states.spaBus = spaBusMode;
    states.disconnectMinutes = disconnect;
    return states;
}

std::vector<QString> CCommSettings::FillPortList()
{
    std::vector<QString> list;
    for (int number : m_ports.PresentPorts())
        list.push_back(QStringLiteral("COM%1").arg(number));
    // Must stay last, because RefreshPortList finds the last serial port by counting back from it.
    list.push_back(QStringLiteral("Network"));
    m_lastRefill = platform::TickCount();
    return list;
}

// An empty result means the shown list can stay. A new port is checked first, then a missing
// selection, and only then the age of the list.
std::optional<CCommSettings::PortListRefill> CCommSettings::RefreshPortList(const std::optional<QString>& selected,
                                                                            bool autoPort)
{
    std::string newPort;
    if (m_ports.GetNewSerialPort(newPort))
        return PortListRefill{FillPortList(), autoPort ? std::optional(Utf8ToQString(newPort)) : selected};
    if (!selected) {
        if (!autoPort)
            return std::nullopt;
        // The highest serial port, just before "Network".
        PortListRefill refill{FillPortList(), std::nullopt};
        // Needs at least two serial ports: COM1, COM3, Network has size 3 and selects index 1,
        // COM3. With a single serial port the list is returned with nothing selected.
        if (refill.ports.size() >= 3)
            refill.select = refill.ports[refill.ports.size() - 2];
        return refill;
    }
    if (platform::TicksElapsed(m_lastRefill, kRefillAfterMs))
        return PortListRefill{FillPortList(), selected};
    return std::nullopt;
}
