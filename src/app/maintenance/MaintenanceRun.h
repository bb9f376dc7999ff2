#pragma once
// One maintenance command's hold on the relay: the loader made for it (its work folder "TempPath"),
// the port it got and whether it opened it, the port's lock. Going out of scope unloads the
// loader's file, releases the lock and closes the port when the command opened it, so that every
// way out of a command leaves the port as the command found it.

#include "app/maintenance/MaintenanceTable.h"
#include "loader/FirmwareLoader.h"
#include "platform/SingleLock.h"

#include <memory>

class CComPort;
class CMainFrame;

class CMaintenanceRun {
public:
    CMaintenanceRun(CMainFrame& frame, bool setWorkFolder);
    ~CMaintenanceRun();
    CMaintenanceRun(const CMaintenanceRun&) = delete;
    CMaintenanceRun& operator=(const CMaintenanceRun&) = delete;

    // False when no port could be had.
    bool OpenPort(Maintenance::PortWay way);
    // "Loader.zef" of the program's data, or a chosen file; false when it does not load (a
    // chosen file's fault is told, since the user can mend it).
    bool LoadLoaderFile();
    bool LoadFile(const QString& path, bool tell = true);
    // The 15000 ms pumping wait (which closes a port opened here when it fails), or one try.
    bool Lock(uint32_t ms);
    void Unlock();
    // Ends the hold at once (the port closed when opened here), as leaving the scope does.
    void Release();

    CFirmwareLoader& Loader() { return m_loader; }
    CComPort* Port() const { return m_port; }
    bool OpenedHere() const { return m_openedHere; }

private:
    CMainFrame& m_frame;
    CFirmwareLoader m_loader;
    CComPort* m_port = nullptr;
    bool m_openedHere = false;
    std::unique_ptr<platform::CSingleLock> m_lock;
};
