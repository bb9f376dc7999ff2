#pragma once
// What device code needs to know of the program around it, without calling the application
// object: its name and command line (debug mode), its version text and where temporary files go.
// The application fills it once at start-up; tests set their own.

#include <QString>

#include <string>
#include <string_view>

struct ProgramContext {
    static constexpr std::string_view kVersionText = "2.2.213  (15.12.2020)";

    std::string programName;   // the executable's file name without a folder
    std::string commandLine;   // the command line's options (its paths left out)
    std::string versionText{kVersionText};

    // The program name is longer than 6 characters and ends "_debug" or "_DEBUG", or the command
    // line holds the whole-word option "-debug".
    bool IsDebugMode() const;

    static ProgramContext Current();
    static void SetCurrent(ProgramContext context);
};

// True when the first occurrence of `option` in `commandLine` is followed by a blank or the end.
bool HasWholeWordOption(std::string_view commandLine, std::string_view option);

// The folder for temporary files and failure dumps: the profile's "Settings"/"TempPath", or by
// default the folder "Temp" in the user's data folder (the Windows default "C:\ZOLT" has no place
// here).
QString GetTempPathSetting();
QString DefaultTempPath();
