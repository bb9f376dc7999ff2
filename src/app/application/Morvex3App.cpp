/*
 * Runs the program's life from start-up to exit code. InitInstance publishes the program context
 * and the profile first, because later steps read them, then opens the command line's file, shows
 * the window and runs any batch job; a step that ends the program returns false. Opening a file
 * goes through Open, which asks, disconnects and saves before OpenByKind hands the file to the
 * services. ExitInstance stores placement and recent files, and the destructor withdraws global
 * pointers that still lead here.
 */
#include "app/application/Morvex3App.h"

#include "app/application/AppServices.h"
#include "app/application/AppWindow.h"
#include "app/application/OlderVersionProfile.h"
#include "app/settings/PathSettings.h"
#include "app/application/ProfileCheck.h"
#include "app/application/WindowPlacement.h"
#include "common/Host.h"
#include "common/LanguageTable.h"
#include "common/ProgramContext.h"
#include "common/QtText.h"
#include "platform/PortNameMap.h"
#include "platform/ProgramFiles.h"
#include "platform/Profile.h"
#include "shell/ProgramOptions.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstdio>

CMorvex3App::CMorvex3App(const QString& executablePath, QStringList arguments)
    : m_executablePath(executablePath),
      m_commandLine(std::move(arguments)),
      m_name(CProgramName::FromExecutablePath(executablePath)),
      m_configFolder(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)),
      m_profileFactory([](const QString& name) { return std::make_unique<platform::CProfile>(name); }),
      m_pendingServices(std::make_unique<CPendingAppServices>())
{
    // The pending services stand in until SetServices is called, so m_services can be used from
    // the start. They stay owned here even after being replaced.
    m_services = m_pendingServices.get();
    m_portRescanTimer.setInterval(kPortRescanMs);
    // The timer is a member and goes with this object, so the captured pointer stays valid for its
    // callbacks. It is not started until start-up has succeeded.
    QObject::connect(&m_portRescanTimer, &QTimer::timeout, [this] { ScanSerialPorts(1); });
}

CMorvex3App::~CMorvex3App()
{
    // Each global pointer is cleared only if it still leads to this object's own instance;
    // ExitInstance may have cleared it already, or another object may have taken its place.
    if (&IProgramCommandLine::Current() == this)
        IProgramCommandLine::SetCurrent(nullptr);
    if (m_languageTable && CLanguageTable::Current() == m_languageTable.get())
        CLanguageTable::SetCurrent(nullptr);
    if (m_profile && platform::CProfile::Current() == m_profile.get())
        platform::CProfile::SetCurrent(nullptr);
}

QString CMorvex3App::VersionText() const
{
    return Utf8ToQString(ProgramContext::kVersionText);
}

bool CMorvex3App::IsDebugMode() const
{
    // Built afresh, so the answer does not depend on SetProgramFolderAndName having run. Only
    // option text goes in, so a path containing "-debug" has no effect.
    ProgramContext context;
    context.programName = QStringToUtf8(m_name.Text());
    context.commandLine = QStringToUtf8(m_commandLine.OptionText());
    return context.IsDebugMode();
}

bool CMorvex3App::OptionsFileExists() const
{
    return platform::CProgramFiles::FindData("configs/options.xml").has_value();
}

void CMorvex3App::Tell(const std::string& text) const
{
    // The text goes through "%s" because a file name in it may contain percent signs.
    qWarning("%s", text.c_str());
    IHost::Current().ShowSystemMessage(text, QStringToUtf8(m_name.Text()), SystemIcon::Warning);
}

// --- Start-up -------------------------------------------------------------------------------

bool CMorvex3App::InitInstance()
{
    // Maintenance: the usage, for a calling script, and nothing else.
    if (m_commandLine.WantsHelp()) {
        std::fputs(CCommandLine::UsageText(), stdout);
        m_exitCode = 0;
        return false;
    }
    // Must come before the profile and data folder steps, since it sets the program folder and
    // publishes the name and options.
    SetProgramFolderAndName();
    // The icons and the three-dimensional look belong to the windows of the frame.
    m_services->EnableSplash(m_commandLine.ShowSplash());
    DeleteOlderVersionProfile(m_configFolder);
    if (!SelectProfile())
        return false;
    CheckDataFolder();
    ScanSerialPorts(0);
    // Needs the profile from SelectProfile, which it reads without a null check; the recent-file
    // list does the same.
    CreateLanguageTable();
    m_recentFiles.ReadList(*m_profile);
    // The command line's file is opened with this template alone registered; the current ones are
    // added after the window is shown.
    m_templates.push_back(OldFormatTemplate());
    if (!ProcessShellCommand())
        return false;
    ShowMainWindow();
    for (const DocTemplate& docTemplate : CurrentTemplates(m_name))
        m_templates.push_back(docTemplate);
    LoadPathSettings(*m_profile, m_name);
    // Writing now reveals an unwritable settings file at the start, before the user's changes are
    // lost at exit.
    if (!m_profile->Sync())
        Tell("The settings file " + QStringToUtf8(m_profile->FileName()) +
             " cannot be written: changed settings will not be kept.");
    // True means a job was attempted, whether or not it succeeded, and the program ends with the
    // exit code set there.
    if (RunBatchJobs())
        return false;
    m_portRescanTimer.start();
    return true;
}

void CMorvex3App::SetProgramFolderAndName()
{
    platform::CProgramFiles::SetProgramFolder(QFileInfo(m_executablePath).absolutePath());
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::setOrganizationName("ZOLT");
        QCoreApplication::setApplicationName(m_name.Text());
    }
    ProgramContext context;
    context.programName = QStringToUtf8(m_name.Text());
    context.commandLine = QStringToUtf8(m_commandLine.OptionText());
    ProgramContext::SetCurrent(context);
    IProgramCommandLine::SetCurrent(this);
}

bool CMorvex3App::SelectProfile()
{
    m_profile = m_profileFactory(m_name.Text());
    if (!m_profile)
        return false;
    // Lets SetAsideUnreadableProfile open a fresh profile under the same name after the unreadable
    // one has been put aside.
    const auto reopen = [this] { return m_profileFactory(m_name.Text()); };
    if (const std::optional<QString> kept = SetAsideUnreadableProfile(m_profile, reopen))
        Tell("The settings file could not be read. It was kept as " + QStringToUtf8(*kept) +
             " and the program starts with default settings.");
    // Checked a second time because the call above may have changed m_profile.
    if (!m_profile)
        return false;
    // Published after any replacement, so the global pointer cannot be left on a discarded
    // profile.
    platform::CProfile::SetCurrent(m_profile.get());
    platform::CPortNameMap::Current().LoadOverrides(*m_profile);
    return true;
}

void CMorvex3App::CheckDataFolder()
{
    const QString folder = platform::CProgramFiles::UserDataFolder();
    const QFileInfo info(folder);
    // This warns and lets start-up go on.
    if (!info.isDir() || !info.isWritable())
        Tell("The data folder " + QStringToUtf8(folder) +
             " cannot be written: the window placement, logs and records of this session will not be kept.");
}

void CMorvex3App::CreateLanguageTable()
{
    if (!m_languageTable)
        m_languageTable = std::make_unique<CLanguageTable>(CLanguageTable::FromSettings());
    CLanguageTable::SetCurrent(m_languageTable.get());
    const QString language = m_profile->GetString(kSettingsSection, "Language");
    // An unloaded table is reported only when a language is set; without one, the built-in texts
    // are the normal case.
    if (!language.isEmpty() && !m_languageTable->IsLoaded())
        Tell("The translation file " + QStringToUtf8(language) + " could not be used; the built-in texts are shown.");
}

bool CMorvex3App::ProcessShellCommand()
{
    const std::optional<QString> file = m_commandLine.FileName();
    if (!file) {
        m_exitCode = m_services->FileNew() ? 0 : 1;
        return m_exitCode == 0;
    }
    // A job that ran from the command line ends the program as done, not as failed.
    // Maintenance: in production the job named on the command line runs unattended.
    m_unattendedOpen = m_commandLine.IsProductionMode();
    const OpenResult result = Open(*file);
    m_unattendedOpen = false;
    // The exit code and the return value differ on purpose: a finished job gives code 0 but
    // returns false, so the program ends as successful. A record that could not be shown also
    // gives 0, yet start-up continues.
    m_exitCode = result == OpenResult::NoDocument ? 1 : 0;
    return result == OpenResult::Document || result == OpenResult::FileNotShown;
}

void CMorvex3App::ShowMainWindow()
{
    if (m_window == nullptr)
        return;
    WindowPlacement placement;
    const std::optional<QString> path = GetPlacementFilePath(m_name.Text());
    // The tests run in order, and the first that fails leads to the maximised window: no path, no
    // readable file, or a placement the window cannot use.
    if (!path || !LoadWindowPlacementFile(*path, placement) || !m_window->ShowPlaced(placement))
        m_window->ShowMaximized();
    m_window->AcceptDroppedFiles([this](const QString& file) { OpenDocumentFile(file); });
    // ExitInstance saves a placement only when this is set, so a start that ended earlier leaves
    // the stored one alone.
    m_windowShown = true;
}

bool CMorvex3App::RunBatchJobs()
{
    std::string serialNumber;
    std::string orderCode;
    const int32_t vid = m_commandLine.GetBatchVid(serialNumber, orderCode);
    bool ran = false;
    // The boot header edit comes first; if "-update-safe" is given as well, it is not run.
    if (vid >= 0)
        ran = m_services->EditBootHeaderBatch(vid, serialNumber, orderCode);
    else if (m_commandLine.IsUpdateSafe())
        ran = m_services->RunUpdateSafe();
    else
        return false;
    m_exitCode = ran ? 0 : 1;
    return true;
}

// --- Shut-down ------------------------------------------------------------------------------

int CMorvex3App::ExitInstance()
{
    if (m_windowShown && m_window != nullptr) {
        std::optional<WindowPlacement> placement = m_window->Placement();
        const std::optional<QString> path = GetPlacementFilePath(m_name.Text());
        if (placement && path) {
            placement->length = WindowPlacement::kSize;
            SaveWindowPlacementFile(*path, *placement);
        }
    }
    // The global pointer is cleared before the table is destroyed, so that it never leads to a
    // dead object.
    CLanguageTable::SetCurrent(nullptr);
    m_languageTable.reset();
    m_services->ReleasePlugins();
    m_portRescanTimer.stop();
    // There is no profile when start-up ended early, as after "--help".
    if (m_profile) {
        m_recentFiles.WriteList(*m_profile);
        m_profile->Sync();
    }
    IProgramCommandLine::SetCurrent(nullptr);
    return m_exitCode;
}

// --- Serial ports ---------------------------------------------------------------------------

int CMorvex3App::ScanSerialPorts(int mode)
{
    return m_ports.ScanSerialPorts(mode);
}

bool CMorvex3App::GetNewSerialPort(std::string& name)
{
    return m_ports.GetNewSerialPort(name);
}

// --- Opening files --------------------------------------------------------------------------

bool CMorvex3App::OpenDocumentFile(const QString& path)
{
    return Open(path) == OpenResult::Document;
}

// The order matters: the question comes before disconnecting, so declining a device job leaves the
// connection and the document as they are. Declining counts as Document, which lets a start from
// the command line go on.
CMorvex3App::OpenResult CMorvex3App::Open(const QString& path)
{
    const FileKind kind = FileKindOf(path);
    // Without a visible window, as when the command line's file is opened, a new document is made
    // first. A log file does without one.
    if ((m_window == nullptr || !m_window->IsVisible()) && kind != FileKind::LogFile)
        m_services->FileNew();
    // A file from outside runs nothing on the device until the user says so.
    if (IsDeviceJob(kind) && !m_unattendedOpen && (m_window == nullptr || !m_window->ConfirmDeviceJob(kind, path)))
        return OpenResult::Document;
    if (!DisconnectBeforeOpening(kind) || !m_services->SaveModified())
        return OpenResult::NoDocument;
    return OpenByKind(kind, path);
}

bool CMorvex3App::DisconnectBeforeOpening(FileKind kind)
{
    // A COMTRADE record is opened with the connection left standing.
    if (kind == FileKind::ComtradeRecord || !m_services->IsConnected())
        return true;
    m_services->Disconnect();
    // Asked again because disconnecting may not succeed; if still connected, the open is aborted.
    return !m_services->IsConnected();
}

CMorvex3App::OpenResult CMorvex3App::OpenByKind(FileKind kind, const QString& path)
{
    // A job that did not run leaves the present document, so a failed firmware update from the
    // command line keeps the program open instead of ending it.
    const auto job = [](bool ran) { return ran ? OpenResult::JobDone : OpenResult::Document; };
    switch (kind) {
    case FileKind::SettingsDocument:
    case FileKind::Other: {
        const DocumentResult result = kind == FileKind::SettingsDocument ? m_services->OpenSettingsDocument(path)
                                                                         : m_services->OpenOtherDocument(path);
        // Only a file that really opened enters the recent list; other results may still leave a
        // document.
        if (result == DocumentResult::Opened)
            m_recentFiles.Add(path);
        return result == DocumentResult::NoDocument ? OpenResult::NoDocument : OpenResult::Document;
    }
    case FileKind::LogFile:
        m_services->ShowLogFile(path);
        return OpenResult::Document;
    case FileKind::ComtradeRecord:
    case FileKind::OwnRecord:
    case FileKind::RawRecord:
        return m_services->OpenRecordFilePair(path) ? OpenResult::Document : OpenResult::FileNotShown;
    case FileKind::Script:
        return job(m_services->RunScriptFile(path));
    case FileKind::Firmware:
        return job(m_services->UpdateFirmware(path));
    case FileKind::LanguagePacket:
        return job(m_services->UpdateLanguage(path));
    }
    // Each listed kind returns above, so this is reached only by a value outside them.
    return OpenResult::NoDocument;
}
