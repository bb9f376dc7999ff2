/*
 * Holds the port, its lock and a loader for the length of one maintenance command. Callers open
 * the port before they lock it, while loading a file depends on neither. m_openedHere records
 * whether the port was opened for this command, and Release disconnects only then, so a connection
 * that existed before survives the command.
 */
#include "app/maintenance/MaintenanceRun.h"

#include "app/connection/DeviceConnection.h"
#include "app/frame/MainFrame.h"
#include "comm/ComPort.h"
#include "comm/CommSettings.h"
#include "common/Host.h"
#include "common/ProgramContext.h"
#include "common/QtText.h"
#include "platform/ProgramFiles.h"

CMaintenanceRun::CMaintenanceRun(CMainFrame& frame, bool setWorkFolder) : m_frame(frame)
{
    if (setWorkFolder)
        m_loader.SetWorkFolder(GetTempPathSetting());
    m_loader.SetFileChooser(frame.FileChooser());
}

CMaintenanceRun::~CMaintenanceRun() { Release(); }

// The lock object refers to the port's own lock, so it is released before DisconnectDevice. Flag,
// lock and port are cleared, so the destructor's call after an explicit Release doesn't disconnect
// again.
void CMaintenanceRun::Release()
{
    m_loader.UnloadFile();
    Unlock();
    if (m_openedHere) {
        m_openedHere = false;
        m_frame.Connection().DisconnectDevice();
    }
    m_port = nullptr;
}

bool CMaintenanceRun::OpenPort(Maintenance::PortWay way)
{
    CDeviceConnection& connection = m_frame.Connection();
    if (way != Maintenance::PortWay::Raw) {
        m_port = connection.OpenPortForService(m_openedHere, way == Maintenance::PortWay::Service1 ? 1 : 2);
        return m_port != nullptr;
    }
    if (!m_frame.IsConnected()) {
        if (!connection.OpenPortAndCheckDevice(true, true, true))
            return false;
        // Set before the port is selected, so that Release still disconnects if SelectActivePort
        // gives null.
        m_openedHere = true;
    }
    m_port = connection.SelectActivePort(m_frame.CommSettings().GetPortName());
    return m_port != nullptr;
}

bool CMaintenanceRun::LoadLoaderFile()
{
    const std::optional<QString> path = platform::CProgramFiles::FindData(QStringLiteral("Loader.zef"));
    return path && LoadFile(*path, false);
}

bool CMaintenanceRun::LoadFile(const QString& path, bool tell)
{
    if (m_loader.LoadFirmwareFile(path) == 1)
        return true;
    if (tell)
        IHost::Current().ShowSystemMessage(QStringToUtf8(path) + "\nThe file could not be loaded: " + m_loader.LoadError(),
                                           ProgramContext::Current().programName, SystemIcon::Warning);
    return false;
}

bool CMaintenanceRun::Lock(uint32_t ms)
{
    if (m_port == nullptr)
        return false;
    m_lock = std::make_unique<platform::CSingleLock>(&m_port->PortLock());
    // Exactly 15000 picks the pumping wait; any other value, such as 10, is a plain timed try.
    if (ms != Maintenance::kLongLockMs)
        return m_lock->Lock(ms);
    if (m_frame.Connection().WaitForPortLock(*m_port, *m_lock, m_openedHere, ms))
        return true;
    // The wait closed the port it found opened here.
    if (m_openedHere && !m_frame.IsConnected())
        m_openedHere = false;
    return false;
}

void CMaintenanceRun::Unlock()
{
    if (m_lock && m_lock->IsLocked())
        m_lock->Unlock();
    m_lock.reset();
}
