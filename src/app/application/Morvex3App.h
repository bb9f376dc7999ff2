#pragma once
// The program's one application object: start-up (program folder and name, the settings
// profile, the serial port presence table, the translation table, the recent-file list, the shell
// command, the main window's placement, the batch runs) and shut-down in their order; every
// question about the command line and the program name; opening files by their kind. It knows no
// widgets: the main window and the rest of the program are reached through IAppWindow and
// IAppServices.

#include "app/application/CommandLine.h"
#include "app/document/DocTemplates.h"
#include "app/document/FileKind.h"
#include "app/application/ProgramName.h"
#include "app/document/RecentFileList.h"
#include "common/PortPresenceTable.h"
#include "common/SerialPortList.h"
#include "shell/ProgramCommandLine.h"

#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CLanguageTable;
class IAppServices;
class IAppWindow;

namespace platform {
class CProfile;
}

class CMorvex3App : public ISerialPortList, public IProgramCommandLine {
public:
    static constexpr int kPortRescanMs = 3500;
    static constexpr int kRecentFiles = 8;

    // The profile of a program name; by default the user's own.
    using ProfileFactory = std::function<std::unique_ptr<platform::CProfile>(const QString& programName)>;

    // `executablePath`: the program file; `arguments`: what follows it on the command line.
    CMorvex3App(const QString& executablePath, QStringList arguments);
    ~CMorvex3App() override;
    CMorvex3App(const CMorvex3App&) = delete;
    CMorvex3App& operator=(const CMorvex3App&) = delete;

    // Set before InitInstance; both stay owned by the caller.
    void SetWindow(IAppWindow* window) { m_window = window; }
    void SetServices(IAppServices* services) { m_services = services; }
    void SetProfileFactory(ProfileFactory factory) { m_profileFactory = std::move(factory); }
    void SetPortScanner(CPortPresenceTable::Scanner scanner) { m_ports = CPortPresenceTable(std::move(scanner)); }
    // Where the older version's settings are looked for (the user's configuration folder).
    void SetConfigFolder(const QString& folder) { m_configFolder = folder; }

    // Start-up; true to run the event loop, false to end the program (with ExitCode()).
    bool InitInstance();
    // Shut-down; the program's exit code.
    int ExitInstance();
    int ExitCode() const { return m_exitCode; }

    // Opens any file the program accepts; true when a document results (false: the open was
    // refused or aborted, or the file was handled as a job).
    bool OpenDocumentFile(const QString& path);

    // The command line and the program name.
    const CCommandLine& CommandLine() const { return m_commandLine; }
    const CProgramName& ProgramName() const { return m_name; }
    QString GetAppName() const { return m_name.Text(); }
    QString VersionText() const;
    bool HasOption(std::string_view option) const override { return m_commandLine.HasOption(option); }
    bool IsLocked() const { return m_commandLine.IsLocked(); }
    bool IsProductionMode() const override { return m_commandLine.IsProductionMode(); }
    bool IsUpdateSafe() const { return m_commandLine.IsUpdateSafe(); }
    bool IsIec103Mode() const { return m_commandLine.IsIec103Mode(); }
    bool IsDebugMode() const;
    int GetReadBlockSizeOption() const override { return m_commandLine.GetReadBlockSizeOption(); }
    int GetWriteBlockSizeOption() const override { return m_commandLine.GetWriteBlockSizeOption(); }
    bool GetComPortOption(std::string& out) const { return m_commandLine.GetComPortOption(out); }
    bool GetIpAddressOption(std::string& out) const { return m_commandLine.GetIpAddressOption(out); }
    bool GetTcpPortOption(std::string& out) const { return m_commandLine.GetTcpPortOption(out); }
    bool GetBaudRateOption(std::string& out) const { return m_commandLine.GetBaudRateOption(out); }
    int32_t GetVidOption() const override { return m_commandLine.GetVidOption(); }
    std::string GetSerialNumberOption() const override { return m_commandLine.GetSerialNumberOption(); }
    std::string GetOrderCodeOption() const override { return m_commandLine.GetOrderCodeOption(); }
    int32_t GetBatchVid(std::string& sn, std::string& oc) const { return m_commandLine.GetBatchVid(sn, oc); }
    bool HasSettingsFileArgument() const { return m_commandLine.HasSettingsFileArgument(); }
    bool IsOemEdition() const { return m_name.IsOemEdition(); }
    bool IsBetaEdition() const { return m_name.IsBetaEdition(); }
    bool IsSysEdition() const { return m_name.IsSysEdition(); }
    // "configs/options.xml" is among the program's data.
    bool OptionsFileExists() const;

    // The serial ports. A scan in mode 0 takes new ports in, mode 1 only forgets vanished ones;
    // the highest number that became present, or 0.
    int ScanSerialPorts(int mode);
    bool GetNewSerialPort(std::string& name) override;
    std::vector<int> PresentPorts() const override { return m_ports.PresentPorts(); }
    bool IsPortPresent(const char* name) const { return m_ports.IsPortPresent(name); }
    bool MarkPortPresent(const char* name) { return m_ports.MarkPortPresent(name); }
    bool IsPortRescanRunning() const { return m_portRescanTimer.isActive(); }

    CRecentFileList& RecentFiles() { return m_recentFiles; }
    // The document types registered so far, in order.
    const std::vector<DocTemplate>& Templates() const { return m_templates; }
    platform::CProfile* Profile() const { return m_profile.get(); }
    const CLanguageTable* GetLanguageTable() const { return m_languageTable.get(); }

private:
    void SetProgramFolderAndName();
    bool SelectProfile();
    void CreateLanguageTable();
    void CheckDataFolder();
    bool ProcessShellCommand();
    void ShowMainWindow();
    bool RunBatchJobs();
    // What opening a file gave. FileNotShown: the document stays, but the file could not be
    // shown (a record that did not load), so it names nothing.
    enum class OpenResult { Document, FileNotShown, JobDone, NoDocument };
    OpenResult Open(const QString& path);
    bool DisconnectBeforeOpening(FileKind kind);
    OpenResult OpenByKind(FileKind kind, const QString& path);
    void Tell(const std::string& text) const;

    QString m_executablePath;
    CCommandLine m_commandLine;
    CProgramName m_name;
    QString m_configFolder;
    ProfileFactory m_profileFactory;
    IAppWindow* m_window = nullptr;
    IAppServices* m_services = nullptr;
    std::unique_ptr<IAppServices> m_pendingServices;

    std::unique_ptr<platform::CProfile> m_profile;
    std::unique_ptr<CLanguageTable> m_languageTable;
    CPortPresenceTable m_ports;
    QTimer m_portRescanTimer;
    CRecentFileList m_recentFiles{kRecentFiles};
    std::vector<DocTemplate> m_templates;
    bool m_windowShown = false;
    // Maintenance: the command line's own file in production, opened without a question.
    bool m_unattendedOpen = false;
    int m_exitCode = 0;
};
