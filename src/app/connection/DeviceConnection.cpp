// CDeviceConnection: connecting to the device (the port chosen, opened and tested, the device identified,
// its model read or checked) and disconnecting in order.

#include "app/connection/CommThread.h"
#include "app/connection/DeviceConnection.h"
#include "app/connection/ConnectionTicks.h"
#include "app/connection/VirtualMeasHooks.h"
#include "app/frame/MainFrame.h"
#include "app/application/Morvex3App.h"
#include "app/document/Morvex3Doc.h"
#include "app/writing/SettingsWrite.h"
#include "comm/AccessState.h"
#include "comm/CommSettings.h"
#include "comm/ComPort.h"
#include "common/AccessLevelCode.h"
#include "common/Host.h"
#include "common/MessageCatalog.h"
#include "common/Utf8.h"
#include "model/Device.h"
#include "model/DeviceModelState.h"
#include "model/ParamGroup.h"
#include "platform/Clock.h"
#include "platform/Pump.h"
#include "platform/SingleLock.h"
#include "shell/AccessLevelChange.h"
#include "shell/ComThreadMailbox.h"
#include "shell/DeviceAddressDlg.h"
#include "shell/DeviceSetupDlg.h"
#include "shell/FrameServices.h"
#include "common/DialogHost.h"
#include "shell/ProgramOptions.h"

namespace {

// SelectActivePort ignores a name longer than this, or an empty one, and goes on with the name it
// had before.
constexpr int kPortNameMax = 15;
constexpr uint32_t kOpenRetryMs = 650;
// Checked after a failed attempt, so a slow Open can run past it; with instant failures, a try
// each 650 ms gives about 31 attempts in the 20 seconds.
constexpr uint32_t kOpenGiveUpMs = 20000;
constexpr uint32_t kLockAfterOpenMs = 200;
constexpr uint32_t kConnectCheckLockMs = 100;
// Both the period of the connect's progress timer and the unit of the progress ranges: a response
// timeout of 5000 ms gives a range of 5000 / 250 = 20 steps.
constexpr uint32_t kProgressStepMs = 250;
// A quick connect reads groups 0 to 2 and leaves the others marked as not yet read.
constexpr int kQuickGroups = 3;
constexpr int kStatusOk = 2;
constexpr int kStatusError = 3;
constexpr int kStatusCancelled = 4;
constexpr int kStatusCommError = 1;
constexpr uint32_t kRetryQuestionPumpMs = 3000;
const char* const kCommError = "Communication error";
constexpr const char* kDefaultTcpPort = "23";


std::string PortNameOf(const CComPort& port)
{
    std::string name;
    port.GetPortName(name);
    return name;
}

} // namespace

CDeviceConnection::CDeviceConnection(CMainFrame& frame)
    : m_frame(frame), m_document(frame.Document()), m_progress(frame.Progress()),
      m_settingsWrite(std::make_unique<CSettingsWrite>())
{
}

CDeviceConnection::~CDeviceConnection()
{
    if (m_thread)
        StopCommThread(true);
}

IFrameView& CDeviceConnection::View()
{
    return m_frame.View();
}

bool CDeviceConnection::CanConnect() const
{
    return !m_frame.IsBusy() && !m_frame.IsConnected();
}

bool CDeviceConnection::CanDisconnect() const
{
    return m_frame.IsConnected() && !m_frame.IsDisconnecting();
}

bool CDeviceConnection::CanReadAllSettings() const
{
    return !m_frame.IsBusy();
}

// Works on a copy of the settings and overwrites just the fields the command line gave, so the
// others keep their configured values. The flag follows the bit rate, not the port name: it makes
// OpenPortAndCheckDevice fix the rate.
void CDeviceConnection::ApplyCommandLinePortOptions()
{
    CMorvex3App* app = m_frame.App();
    if (app == nullptr)
        return;
    CCommSettings& settings = m_frame.CommSettings();
    CCommSettings::Values values = settings.Settings();
    if (std::string rate; app->GetBaudRateOption(rate)) {
        m_portFromCommandLine = true;
        values.speed = QString::fromStdString(rate);
    }
    if (std::string port; app->GetComPortOption(port))
        values.port = QString::fromStdString(port);
    if (std::string address; app->GetIpAddressOption(address)) {
        values.netAddr = QString::fromStdString(address);
        // The TCP port counts only together with an address: an address alone gets port 23, and a
        // TCP port alone is not even asked for.
        std::string tcpPort;
        if (!app->GetTcpPortOption(tcpPort))
            tcpPort = kDefaultTcpPort;
        values.netPort = QString::fromStdString(tcpPort);
    }
    settings.SetValues(values);
}

// Makes one of the document's three ports the active one and returns it, so the result is not
// null. The IEC 103 option wins over the name; otherwise a name starting with "Net" (case matters)
// means TCP and any other name, also an empty one, means serial.
CComPort* CDeviceConnection::SelectActivePort(const QString& name)
{
    if (!name.isEmpty() && name.size() <= kPortNameMax)
        m_portName = name;
    CComPort* port = nullptr;
    if (m_iec103Option)
        port = &m_document.Iec103Port();
    else if (m_portName.startsWith("Net"))
        port = &m_document.TcpPort();
    else
        port = &m_document.SerialPort();
    m_document.SetActivePort(port);
    return port;
}

// Copies the communication settings into the port's own block. It runs just before an open,
// because a port that is already open returns earlier in OpenPortAndCheckDevice; a changed timeout
// or address therefore takes effect at the next open.
void CDeviceConnection::TakePortSettings(CComPort& port)
{
    CCommSettings& settings = m_frame.CommSettings();
    const CCommSettings::Values& v = settings.Settings();
    CComPort::PortSettings& s = port.Settings();
    s.bitRate = settings.GetSpeed();
    s.networkAddress = settings.GetNetAddress().toStdU16String();
    settings.GetNetPort(s.networkPort);
    s.transmitDelayMs = settings.GetTransmitDelay();
    s.messageTimeoutMs = settings.GetMessageTimeout();
    s.silenceTimeoutMs = settings.GetSilenceTimeout();
    s.responseTimeoutMs = settings.GetResponseTimeout();
    s.refreshAfterWrite = v.refreshViewAfterChange != 0;
    port.SetModem(v.enableModem != 0, v.modemInit.toStdString(), v.callCmd.toStdString(), v.phoneNum.toStdString());
}

// Tries at once, then again after each pause, until the port opens, the user cancels or the time
// is up. Cancelling is tested first, so a user who stopped it gets no error message.
bool CDeviceConnection::OpenPortWithRetries(CComPort& port)
{
    const uint32_t start = platform::TickCount();
    const std::u16string name = m_portName.toStdU16String();
    while (!port.Open(name, port.Settings().bitRate, &m_progress)) {
        if (m_progress.IsCancelled()) {
            m_progress.AddStatusLine(kStatusCancelled);
            return false;
        }
        if (platform::TicksElapsed(start, kOpenGiveUpMs)) {
            m_progress.AddLine("CANNOT OPEN PORT");
            IHost::Current().ShowSystemMessage("Cannot open communication port!", kCommError, SystemIcon::Warning);
            return false;
        }
        // Pumps instead of sleeping, so that a press on the progress window's Stop can arrive
        // between two attempts.
        platform::PumpFor(kOpenRetryMs);
    }
    return true;
}

// Opens the active port and proves that a device answers on it. rawMode leaves out the bit-rate
// search and the alive check and has the port presume the device alive; skipLogin leaves out just
// the bit-rate search; skipChecks leaves out the alive check and the final command. A false result
// does not promise a closed port: ConnectDevice goes through FailConnect, which disconnects and
// closes it.
bool CDeviceConnection::OpenPortAndCheckDevice(bool skipChecks, bool rawMode, bool skipLogin)
{
    CComPort& port = *SelectActivePort(m_frame.CommSettings().GetPortName());
    const CCommSettings::Values& v = m_frame.CommSettings().Settings();
    port.Settings().ignoreReadErrors = ProgramOptions::Current().ignoreReadErrors != 0;
    port.Settings().dumpsEnabled = v.enableSerialDump != 0;
    // The bus address is settled before the port is opened, so an address of 0 or less ends the
    // attempt with nothing to close.
    if (v.spaBusMode != 0) {
        port.SetSpaBusMode(true);
        int address = v.spaAddr.toInt();
        CDeviceAddressDlg dlg;
        const bool iec103 = v.iec103Mode != 0;
        address = dlg.Ask(iec103 ? port.GetIec103Address() : address, iec103 ? "IEC 60870-5-103" : "SPABUS");
        if (address <= 0)
            return false;
        // The IEC 103 address doubles as a mode mark: the SPA branch and the plain branch both set
        // it to 0, so that an address from an earlier connect does not linger. A new SPA address
        // is also stored in the settings, to be offered next time.
        if (iec103) {
            port.SetIec103Address(address);
        } else {
            port.SetSpaAddress(address);
            if (address != v.spaAddr.toInt())
                m_frame.CommSettings().SetSpaAddress(address);
            port.SetIec103Address(0);
        }
    } else {
        port.SetSpaBusMode(false);
        port.SetIec103Address(0);
    }
    // An open port is taken as it stands: stale input is dropped and the new settings, the
    // bit-rate search and the device checks are all passed over.
    if (port.IsOpen()) {
        port.Purge();
        return true;
    }
    TakePortSettings(port);
    if (!m_progress.IsCreated())
        m_progress.Create();
    m_progress.ClearLog();
    m_progress.SetOperation(kOpenPortOperation, port.GetPortType() == kPortTypeSerial
                                                    ? m_portName.toStdString()
                                                    : m_frame.CommSettings().GetNetAddress().toStdString());
    m_progress.EnableStop(true);
    m_progress.AddLine("TRYING TO OPEN COMMUNICATION PORT");
    if (m_portFromCommandLine)
        port.Settings().fixedBitRate = true;
    if (!OpenPortWithRetries(port))
        return false;
    platform::PumpFor(50);
    m_progress.AddStatusLine(kStatusOk);
    if (port.IsSpaBusMode()) {
        m_progress.AddLine("SPABUS POLL CHECK");
        m_progress.AddStatusLine(port.SpaFlushText(&m_progress) ? kStatusOk : kStatusError);
    }
    port.Purge();
    platform::PumpFor(100);
    port.Settings().presumeAlive = rawMode;
    if (!rawMode) {
        if (!skipLogin && port.GetPortType() == kPortTypeSerial) {
            bool found = false;
            // Up to three searches for the bit rate, ending at the first that returns a rate above
            // 0. Without a rate nothing later could be understood, so the port is closed again.
            for (int attempt = 0; attempt < 3 && !found; ++attempt)
                found = port.FindDeviceBaudRate(&m_progress) > 0;
            if (!found) {
                port.Purge();
                port.Close();
                return false;
            }
        }
        m_progress.AddLine("CHECKING IF DEVICE IS ALIVE");
        m_progress.SetRange(0, static_cast<int>(port.ResponseTimeout() / kProgressStepMs));
        m_progress.SetPos(0);
        m_progress.SetStep(1);
        if (!skipChecks) {
            // The second check runs only if the first fails, so one lost reply does not end the
            // connect. The cancel state is read before the window is destroyed, and decides
            // whether the user is told.
            if (!port.CheckAlive(false, &m_progress) && !port.CheckAlive(false, &m_progress)) {
                const bool stopped = m_progress.IsCancelled();
                m_progress.DestroyWindow();
                if (!stopped)
                    IHost::Current().ShowSystemMessage("Device is not responding!", kCommError, SystemIcon::Warning);
                port.Purge();
                port.Close();
                return false;
            }
            platform::PumpFor(50);
            m_progress.AddStatusLine(kStatusOk);
        }
    }
    // Held through CheckConnection and released when this method returns; ConnectDevice then takes
    // the port lock anew for the steps that follow.
    platform::CSingleLock lock(&port.PortLock());
    if (!lock.Lock(kConnectCheckLockMs)) {
        m_progress.AddLine("INTERNAL ERROR!");
        m_progress.DestroyWindow();
        return false;
    }
    port.Purge();
    if (skipChecks)
        return true;
    return CheckConnection(port, lock);
}

// Sends one real command and accepts result 0 or 1, provided the reply has text. Result 4 ends
// without a message; any other outcome is shown to the user and the device is disconnected here.
bool CDeviceConnection::CheckConnection(CComPort& port, platform::CSingleLock& lock)
{
    platform::PumpFor(50);
    m_progress.AddLine("CHECKING CONNECTION");
    m_progress.SetRange(0, static_cast<int>(port.SilenceTimeout() / kProgressStepMs));
    std::u16string reply;
    const int result = port.Command("g AccessLevel", &reply, std::string_view("\r\n> "), true, &m_progress);
    if ((result == 0 || result == 1) && !reply.empty()) {
        platform::PumpFor(50);
        m_progress.AddStatusLine(kStatusOk);
        return true;
    }
    m_progress.DestroyWindow();
    if (result == 4)
        return false;
    IHost::Current().ShowSystemMessage("No response from the device", kCommError, SystemIcon::Warning);
    // The caller's lock is given up first, because DisconnectDevice stops the worker, talks to the
    // port and closes it. This is why the lock is passed in by reference.
    lock.Unlock();
    DisconnectDevice();
    return false;
}

// Waits three seconds, pumping, before it asks. On yes the error flags are cleared, since
// ReadGroups tests them after the next read and an old flag would make a good read look failed.
bool CDeviceConnection::AskRetryAfterReadError(CComPort& port)
{
    platform::PumpFor(kRetryQuestionPumpMs);
    if (IHost::Current().AskMessage(kMsgRetryRead, 0, {}) != kResultYes)
        return false;
    port.ResetErrorFlags();
    return true;
}

void CDeviceConnection::ClearDeviceOnline()
{
    m_document.SetDeviceOnline(false);
}

// An unchanged cap returns at once, which spares a relink and a repaint at each disconnect. The
// new cap is stored before the model is linked again, so that the link is made under it.
void CDeviceConnection::ApplyWriteLevelCap(int cap)
{
    CDeviceModelState& state = CDeviceModelState::Current();
    if (state.WriteLevelCap() == cap)
        return;
    state.SetWriteLevelCap(cap);
    m_document.Device().LinkDeviceModel();
    View().RepaintFrame();
}

bool CDeviceConnection::CanQuickConnect() const
{
    return CanConnect() && m_document.IsEmpty();
}

void CDeviceConnection::ConnectForUser()
{
    // ConnectDevice clears the busy flag itself when it succeeds or fails, so the group lookup
    // below already runs with the flag down.
    m_frame.SetBusy(true);
    if (ConnectDevice(false, false)) {
        const int index = m_document.CurrentGroup();
        CParamGroup* group = index <= CMorvex3Doc::kHighestGroup ? m_document.Device().GetGroup(index) : nullptr;
        if (group != nullptr)
            group->ScheduleRefresh(0);
    }
    m_frame.SetBusy(false);
}

// Connects in a fixed order: port chosen, opened and checked, language read, then the model read
// into an empty document or the open document checked against the device, and last the worker
// started. Once past the guard, each failure leaves through FailConnect, which undoes what was
// done so far.
bool CDeviceConnection::ConnectDevice(bool quick, bool forSaving)
{
    // The steps below pump messages, so a second connect could be started in the middle of this
    // one; with a wait of 0 it is turned away at once.
    platform::CSingleLock guard(&m_connectGuard);
    if (!guard.Lock(0))
        return false;
    m_frame.SetBusy(true);
    m_frame.SetDisconnecting(false);
    // Has to come before SelectActivePort, which reads the port name that this may replace.
    if (m_frame.CommSettings().Settings().autoComPort != 0)
        ChooseNewestSerialPort();
    CComPort& port = *SelectActivePort(m_frame.CommSettings().GetPortName());
    // A write of this connection logs to the file the settings name now, or nowhere.
    const ProgramOptions& options = ProgramOptions::Current();
    m_settingsWrite->SetChangeLogPath(options.changesLogEnable != 0 ? options.changesLogPath : QString());
    m_frame.Timers().SetTimer(IFrameTimers::kConnectProgress, kProgressStepMs);
    port.ClearDeviceIdentity();
    if (!OpenPortAndCheckDevice(false, false, false)) {
        m_frame.Timers().KillTimer(IFrameTimers::kConnectProgress);
        return FailConnect();
    }
    if (m_frame.App() != nullptr)
        m_frame.App()->MarkPortPresent(m_portName.toStdString().c_str());
    m_frame.Timers().KillTimer(IFrameTimers::kConnectProgress);
    // Passed on to the next step, which releases it partway: ConnectNewDevice before the setup
    // dialog, ReconnectDocument before the access change and the login.
    platform::CSingleLock lock(&port.PortLock());
    if (!lock.Lock(kLockAfterOpenMs))
        return FailConnect();
    // Read first because the log lines of the following steps are chosen by the frame's language.
    m_frame.SetLanguage(m_document.Device().ReadLanguage(&port, &m_progress));
    m_progress.SetLanguage(m_frame.Language());
    if (port.IsCancelled())
        return FailConnect();
    const bool connected =
        m_document.IsEmpty() ? ConnectNewDevice(port, quick, forSaving, lock) : ReconnectDocument(port, lock);
    if (!connected)
        return FailConnect();
    // Started last, when the model is filled or confirmed, so the worker does not compete with the
    // connect for the port.
    StartCommThread();
    m_frame.SetBusy(false);
    m_frame.SetDisconnecting(false);
    View().UpdateFrameTitle();
    return true;
}

// With a document open, the configured port is kept as long as it is present. With COM3 configured
// and present and COM7 the newest, an empty document moves to COM7 and an open one stays on COM3.
void CDeviceConnection::ChooseNewestSerialPort()
{
    if (m_frame.App() == nullptr)
        return;
    const QString configured = m_frame.CommSettings().GetPortName();
    if (!m_document.IsEmpty() && m_frame.App()->IsPortPresent(configured.toStdString().c_str()))
        return;
    std::string newest;
    if (m_frame.App()->GetNewSerialPort(newest) && QString::fromStdString(newest) != configured)
        m_frame.CommSettings().SetPortName(QString::fromStdString(newest));
}

// Reads a device into an empty document: access level, login, menu, groups, and then the session's
// timers and links. A false return leaves the cleaning up to FailConnect.
bool CDeviceConnection::ConnectNewDevice(CComPort& port, bool quick, bool forSaving, platform::CSingleLock& lock)
{
    CDevice& device = m_document.Device();
    CAccessState& access = CAccessState::Current();
    port.ClearDeviceIdentity();
    m_frame.SetContUpdate(ProgramOptions::Current().contUpdate != 0);
    device.SetShowOnlySelGrp(false);
    device.SetShowOnlyUsedSg(false);
    port.DetectLegacyCharset(&m_progress);
    lock.Unlock();
    m_document.ClearDocument();
    if (forSaving) {
        access.SetAccessLevel(kAccessConfigurator);
    } else {
        CDeviceSetupDlg setup;
        if (!setup.ReadItems(port, &m_progress, false))
            return false;
        IDialogHost::Current().RunModal(setup);
        if (port.IsCancelled() || m_progress.IsCancelled())
            return false;
        access.SetAccessLevel(setup.GetLevel());
        // A negative result abandons the connect, 0 goes on at user level whatever level was
        // picked, and a positive one keeps the picked level and hands over the password.
        std::string password;
        const int result = setup.GetPassword(password);
        if (result < 0) {
            access.SetAccessLevel(kAccessUser);
            return false;
        }
        if (result == 0)
            access.SetAccessLevel(kAccessUser);
        else
            access.SetAccessPassword(password);
    }
    // The progress window may be gone by now, so it is made again before the login and the reading
    // need it.
    if (!m_progress.IsCreated()) {
        m_progress.Create();
        m_progress.SetLanguage(m_frame.Language());
        m_progress.EnableStop(true);
    }
    // The level is set before the login and put back to user if the login fails, so the next
    // attempt does not start from a level that was not reached.
    if (!LoginForConnect(port)) {
        access.SetAccessLevel(kAccessUser);
        return false;
    }
    ShowBusyStatus("Communicating with the device...");
    m_progress.AddLine(" ___________________________________________");
    m_progress.AddLine(m_frame.Text("/     STARTS RECEIVING MENUROOT", "/     LUETAAN PÄÄMENU"));
    if (!ReadMenuAndFillGroupList(device, port, &m_progress, quick, false)) {
        if (m_progress.IsCancelled())
            m_progress.AddStatusLine(kStatusCancelled);
        return false;
    }
    // At user level the device is told the level through ApplyAccessLevelChange, and a refusal
    // ends the connect; at a higher level just the access option is set.
    if (access.Level() == kAccessUser) {
        m_progress.AddLine(m_frame.Text("Checking access level", "Tarkastetaan käyttötaso"));
        const auto change = [&device](CComPort& p, bool option) { return device.ChangeAccessLevel(&p, option); };
        if (!ApplyAccessLevelChange(port, m_frame.IsLocked(), change)) {
            m_progress.AddLine(m_frame.Text("ACCESS LEVEL ERROR", "VIRHE KÄYTTÖTASON VAIHDOSSA"));
            return false;
        }
    } else {
        device.SetAccessOption(!m_frame.IsLocked());
    }
    if (port.IsCancelled() || port.IsNotResponding()) {
        m_progress.AddStatusLine(kStatusCommError);
        return false;
    }
    if (!ReadGroups(port, quick))
        return false;
    port.DetectSetMultiple();
    device.GetBasicMeanList().Read(port, nullptr);
    // Set before the timers start, because their ticks do nothing while the frame is offline.
    m_frame.SetConnected(true);
    m_frame.Ticks().StartSessionTimers();
    m_document.SetDeviceOnline(true);
    ShowReadyStatus();
    // The cap drops from 1003 to 1000 here and goes back when DisconnectDevice runs.
    if (device.IsDeviceWriteLocked(&port, nullptr))
        ApplyWriteLevelCap(kWriteLevelLocked);
    // ApplyWriteLevelCap links the model just when the cap changes, so a device that is not
    // write-locked depends on this call.
    device.LinkDeviceModel();
    m_frame.VirtualMeas().HookVirtualMeas(m_document);
    return true;
}

// Reads the groups one by one and marks the document as filled. Giving up on a group that could
// not be read still counts as success, with the rest left to the worker; a cancel or a lasting
// port error returns false and leaves the document empty.
bool CDeviceConnection::ReadGroups(CComPort& port, bool quick)
{
    CDevice& device = m_document.Device();
    const std::string portName = PortNameOf(port);
    m_progress.SetRange(0, device.GetGroupCount());
    m_progress.SetStep(1);
    m_progress.SetOperation(kReadOperation, portName);
    m_progress.AddLine(" ___________________________________________");
    m_progress.AddLine(m_frame.Text("/     STARTS RECEIVING PARAMETERS", "/     LUETAAN KAIKKI ASETUKSET"));
    const int count = quick ? std::min(kQuickGroups, device.GetGroupCount()) : device.GetGroupCount();
    if (!quick)
        port.DetectSetMultiple();
    int i = 0;
    // A retry lowers i before continue, and the loop's increment brings it back: a failure at
    // group 4 goes to 3 and then reads 4 again.
    for (; i < count; ++i) {
        m_progress.StepIt();
        shell::IFrameServices::Current().UpdateMainWindow();
        if (device.ReadGroupInfo(&port, i, &m_progress) != 1) {
            if (m_progress.IsCancelled()) {
                m_progress.AddStatusLine(kStatusCancelled);
            } else if (AskRetryAfterReadError(port)) {
                --i;
                continue;
            } else {
                break;
            }
        }
        if (port.IsCancelled())
            return false;
        // The port can hold an error even when the read returned 1, so the flags are tested
        // separately. With ignoreReadErrors they are cleared and the loop moves on to the next
        // group.
        if (port.HasFailed() || port.HasError()) {
            if (port.Settings().ignoreReadErrors) {
                port.ResetErrorFlags();
            } else if (AskRetryAfterReadError(port)) {
                --i;
                continue;
            } else {
                return false;
            }
        }
        // The view follows the reading from group 1 on; group 0 is not selected.
        if (i >= 1) {
            m_document.SetCurrentGroup(i);
            View().SelectGroup(i);
        }
    }
    // What is left is read by the worker when it is first shown.
    for (int g = i; g < device.GetGroupCount(); ++g)
        device.GetGroup(g)->SetNotYetRead(true);
    device.RenumberGroups();
    m_progress.DestroyWindow();
    m_frame.UpdateFolderButtons();
    m_frame.ShowGroup(1);
    // From here on FailConnect keeps the document, and the next connect goes to ReconnectDocument
    // instead of reading everything again.
    m_document.SetEmpty(false);
    return true;
}

// Checks that the device fits the open document and then goes online without reading the groups
// again. A document without a group 0 has nothing to compare and skips the version and identity
// checks.
bool CDeviceConnection::ReconnectDocument(CComPort& port, platform::CSingleLock& lock)
{
    CDevice& device = m_document.Device();
    CParamGroup* first = device.GetGroup(0);
    bool confirmed = true;
    if (first != nullptr) {
        port.ClearDeviceIdentity();
        // The document's type and serial number, and the items that hold them, for the check.
        device.ReadIdentification(&port, &m_progress);
        const int version = device.CheckPrgVersion(&port, &m_progress);
        if (port.IsCancelled())
            return false;
        if (version != 1) {
            IHost::Current().AskMessage(kMsgVersionMismatch, 0, {});
            return false;
        }
        confirmed = false;
        // Repeats the check until it returns 1, and stops unconfirmed when the port reports an
        // error, no longer responds or is cancelled.
        while (!confirmed && !port.HasError() && port.IsResponding() && !port.IsCancelled())
            confirmed = port.CheckDeviceIdentity(&m_progress) == 1;
    }
    port.DetectLegacyCharset(&m_progress);
    // Released on the failing path too; SetDeviceLanguageFromDocument takes the same lock for
    // itself further down.
    lock.Unlock();
    if (!confirmed)
        return false;
    m_document.SetDeviceOnline(false);
    ShowBusyStatus("Communicating with the device...");
    const auto change = [&device](CComPort& p, bool option) { return device.ChangeAccessLevel(&p, option); };
    // The login is tried only if the access change succeeded; when either fails, the level goes
    // back to user.
    if (!ApplyAccessLevelChange(port, m_frame.IsLocked(), change) || !LoginForConnect(port)) {
        CAccessState::Current().SetAccessLevel(kAccessUser);
        return false;
    }
    ShowReadyStatus();
    if (device.IsDeviceWriteLocked(&port, nullptr))
        ApplyWriteLevelCap(kWriteLevelLocked);
    m_frame.SetConnected(true);
    m_frame.VirtualMeas().HookVirtualMeas(m_document);
    device.GetBasicMeanList().Read(port, nullptr);
    m_progress.EnableClose(true);
    // With errors counted the window stays open, now closable, so that its log can be read while
    // the connection goes on.
    if (m_progress.GetErrorCount() == 0)
        m_progress.DestroyWindow();
    // An identity mismatch does not end the connection at this point, but continuous updating is
    // switched off for it.
    if (port.IsIdentityMismatch())
        m_frame.SetContUpdate(false);
    SetDeviceLanguageFromDocument(port);
    m_frame.Ticks().StartSessionTimers();
    port.DetectSetMultiple();
    return true;
}

// Gives the device the document's language. The first of the two parameters that exists is written
// with verification, ExtLan before Language; without either, a plain command sends #1 for language
// 1 and #0 for any other. If the lock is not free within 100 ms, the device keeps its language.
void CDeviceConnection::SetDeviceLanguageFromDocument(CComPort& port)
{
    platform::CSingleLock lock(&port.PortLock());
    if (!lock.Lock(kConnectCheckLockMs))
        return;
    CDevice& device = m_document.Device();
    for (const char* name : {"ExtLan", "Language"}) {
        if (CParameter* item = device.FindParam(name); item != nullptr) {
            port.SetItemVerified(name, Utf16ToUtf8(item->GetValue(0)), nullptr);
            return;
        }
    }
    std::string reply;
    port.Transact(device.GetLanguage() == 1 ? "s Language=#1" : "s Language=#0", &reply, std::string_view("\r\n> "),
                  false, nullptr);
}

bool CDeviceConnection::LoginForConnect(CComPort& port)
{
    if (port.Login(std::nullopt, &m_progress))
        return true;
    // The login's reply that never came right is logged as plain lines, which the window does not
    // count: closed at the failure without a word, the connect would seem to have done nothing.
    if (!m_progress.IsCancelled() && !port.IsCancelled())
        m_progress.CountError();
    return false;
}

// The common way out of a failed connect. It returns false so that callers can return its result,
// and it does not return before the progress window is closed.
bool CDeviceConnection::FailConnect()
{
    // Must come before the wait below: a window kept open for its errors has to be closable by the
    // user, or the wait would not end.
    m_progress.EnableClose(true);
    m_progress.EnableStop(false);
    if (m_progress.GetErrorCount() == 0)
        m_progress.DestroyWindow();
    // The link is closed before the wait, so the port is not held while the user reads the log.
    DisconnectDevice();
    if (m_document.IsEmpty())
        m_document.ClearDocument();
    // Has no time limit, but pumps, and ends at once if the window was destroyed above.
    platform::PumpUntil(platform::kInfinite, {}, [this] { return !m_progress.IsCreated(); });
    ShowReadyStatus();
    if (m_document.IsEmpty())
        View().RepaintFrame();
    m_frame.SetBusy(false);
    // A document kept through a failed or cancelled reconnect keeps its folders reachable.
    if (!m_document.IsEmpty())
        m_frame.UpdateFolderButtons();
    m_frame.SetDisconnecting(false);
    View().UpdateFrameTitle();
    return false;
}

// Takes the link down in order: no more ticks, the worker stopped, the device left with its
// default password, the port closed, the flags reset. Calling it when nothing is connected does no
// more than close the port and reset the state, which FailConnect relies on.
void CDeviceConnection::DisconnectDevice()
{
    ResetPollEvents();
    m_frame.Ticks().KillSessionTimers();
    StopCommThread(true);
    // Pumping can bring a second disconnect in here while the first is under way; it returns at
    // once. The timers and the worker are stopped before the guard, so that part runs for either
    // call.
    platform::CSingleLock guard(&m_disconnectGuard);
    if (!guard.Lock(0))
        return;
    platform::PumpFor(100);
    View().SetWaitCursor(true);
    m_frame.SetDisconnecting(true);
    m_frame.VirtualMeas().DisconnectVirtualMeas(m_document.ActivePort());
    ShowBusyStatus("Disconnecting...");
    if (!m_document.IsEmpty() && m_document.IsDeviceOnline())
        ClearDeviceOnline();
    m_document.Device().GetBasicMeanList().Reset();
    View().RepaintParamView();
    CComPort* port = m_document.ActivePort();
    if (port != nullptr) {
        // The password goes out only over a live link that the worker has left; CheckAlive comes
        // last because it costs an exchange with the device. This needs the connected flag, which
        // is therefore cleared further down. The port is closed either way.
        if (m_frame.IsConnected() && !port->IsNotResponding() && !IsCommThreadRunning() && port->IsOpen() &&
            port->CheckAlive(false, nullptr))
            port->SendDefaultPassword();
        port->Close();
    }
    ShowReadyStatus();
    ApplyWriteLevelCap(kWriteLevelUnlocked);
    m_frame.SetConnected(false);
    m_frame.SetDisconnecting(false);
    View().UpdateFrameTitle();
    View().SetWaitCursor(false);
}

// Turns down an empty path and a document that already holds data, so nothing open is overwritten.
// A failed connect still returns true.
bool CDeviceConnection::ReadDeviceToFile(const std::u16string& path)
{
    if (path.empty() || !m_document.IsEmpty())
        return false;
    // Not quick, so the read goes through all the groups and not just the first three.
    if (ConnectDevice(false, true)) {
        m_document.SetPathName(QString::fromStdU16String(path));
        // Bound to the named file, so that Save writes there without asking for a name.
        m_document.SetSavedAndUntitled(false);
        m_document.OnFileSave();
        DisconnectDevice();
    }
    return true;
}
