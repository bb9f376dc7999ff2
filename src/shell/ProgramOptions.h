#pragma once
// The program options of the profile section "Settings", with their defaults. Readers anywhere
// take a fresh copy from the profile when they need a value (ProgramOptions::Current()); the
// options dialog is the one place that edits them. The two default passwords are not here: they
// live in the desktop keyring, kept by the application.

#include <QString>

namespace platform {
class CProfile;
}

struct ProgramOptions {
    int contUpdate = 1;
    int drawEdge = 1;
    int writeAutom = 0;
    int readDrAutom = 0;
    int eventsLogEnable = 0;
    QString eventsLogPath;
    int changesLogEnable = 0;
    QString changesLogPath;
    int initReadEvents = 1;
    int initReadFaultLogs = 1;
    int refreshFaultLogs = 1;
    int ignoreReadErrors = 0;
    int onlineMeas = 0;
    QString deviceLibraryPath = DefaultDeviceLibraryPath();
    QString tempPath;  // the temporary-files default (GetTempPathSetting)
    QString language;
    int enableFolderView = 0;
    int pqDiagram = 1;
    int qpDiagram = 0;

    ProgramOptions();

    // Every value of the table; a missing or unreadable one is its default.
    static ProgramOptions Read(const platform::CProfile& profile);
    // From the program's profile (the defaults when there is none).
    static ProgramOptions Current();
    // Writes every value in the options dialog's order; false when the profile refused one.
    bool Write(platform::CProfile& profile) const;

    // 0 while folder view is off; otherwise `mask` AND (1 when a device is connected or the frame
    // is busy, plus 2 when the device's groups carry folder numbers).
    int GetFolderViewFlags(int mask, bool connectedOrBusy, bool groupsHaveFolders) const;

    // The device library's root folder when none is set: "ZOLT" in the user's home folder.
    static QString DefaultDeviceLibraryPath();

    bool operator==(const ProgramOptions&) const = default;
};

// The profile section of the program options.
inline constexpr const char* kSettingsSection = "Settings";
