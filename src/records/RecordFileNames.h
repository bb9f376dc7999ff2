#pragma once
// The names of a record's file pair. Only a name's final extension decides the pair, whatever its
// case, and the partner keeps that case (".CFG" goes with ".DAT"), so that the two files of a
// pair never share a path and a folder named "a.cfg" is left as it is.

#include <QString>

#include <optional>

enum class RecordFileKind {
    Comtrade,  // ".cfg" with ".dat"
    Own,       // ".zrc" with ".zrd", read and written by the COMTRADE code without range fitting
    Raw,       // ".dri" with ".drd", the relay's replies as text
    Other,     // any other name, read as COMTRADE
};

struct RecordFilePair {
    QString configPath;
    QString dataPath;
    RecordFileKind kind = RecordFileKind::Other;
};

// The pair a chosen file opens: another extension reads the chosen file as both.
RecordFilePair RecordPairForOpen(const QString& path);
// The pair a chosen name is saved as: a name that is neither ".cfg" nor ".zrc" gets ".cfg"
// appended.
RecordFilePair RecordPairForSave(const QString& path);

// The automatic name of a record read from the relay, in `folder`: device type, "_sn", serial
// number, "_", the trigger time's file stamp and ".cfg" (with ".dat"); the relay's texts made one
// file-name part each. When a file of that pair exists, "_2", "_3", ... goes before the extension.
// Nothing when the name cannot be made.
std::optional<RecordFilePair> FreeAutomaticRecordPair(const QString& folder, const QString& deviceType,
                                                      const QString& serialNumber, const QString& stamp);
