#pragma once
// What the program does with a file it is asked to open, by the file's extension: the text after
// the last dot of its name, in any case (a name without a dot has none, so "xrun" is no script).

#include <QString>

enum class FileKind {
    SettingsDocument,  // ".zf2"
    LogFile,           // ".log", shown in the log viewer
    ComtradeRecord,    // ".cfg"
    OwnRecord,         // ".zrc"
    RawRecord,         // ".dri"
    Script,            // ".run", run on the device
    Firmware,          // ".zef", a firmware update
    LanguagePacket,    // ".zlf", sent to the device
    Other,             // everything else: the old settings format ".mxs" is tried
};

// The upper-cased extension of the path's file name, empty when it has none.
QString FileExtensionOf(const QString& path);
FileKind FileKindOf(const QString& path);

// Files whose opening runs a job on the device: only after the user confirms.
bool IsDeviceJob(FileKind kind);
bool IsRecordFile(FileKind kind);
