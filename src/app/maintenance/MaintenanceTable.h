#pragma once
// The maintenance commands that share one frame of steps: what each asks, how it gets its port,
// which file the loader loads, how long it waits for the port's lock, the progress window's
// operation and how the window ends. A command of this frame is one row here plus the loader
// call it makes (CMaintenanceCommands::RunOperation).

#include "common/FileChooser.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <span>

namespace Maintenance {

enum class PortWay {
    Service1, // OpenPortForService in mode 1
    Service2, // OpenPortForService in mode 2
    Raw,      // OpenPortAndCheckDevice raw, then SelectActivePort
};

enum class LoaderFile {
    None,
    Loader, // "Loader.zef" of the program's data
    Chosen, // the file the dialog gave
    // "Loader.zef" when the program has one, else nothing: the first generation enters its loader
    // only with the RAM loader of a file, the Q47 has its own.
    LoaderWhenFound,
};

// How the progress window ends after the loader call.
enum class EndRule {
    Close,          // closed whatever the result
    CloseOrKeep,    // closed on success, kept with Close enabled on failure
    Keep,           // kept with Close enabled
    KeepThenClose,  // Close enabled first; closed on success with the message
};

// The order of the first steps: ask (2), file (3), port (4), loader file (5), lock (6).
enum class StepOrder {
    AskFirst,        // 2, 3, 4, 5, 6
    PortFirst,       // 4, 2, 3, 5, 6
    LockBeforeFile,  // 2, 4, 6, 5
};

// The kinds of file a command chooses; each has its dialog and its value in profile section "Path".
enum class FileKind {
    None,
    BootCode,
    Language,
    Font,
    BinaryFile,
    Firmware,
};

struct Command {
    uint32_t id;
    int confirm;  // the message asked; 0: none
    PortWay port;
    LoaderFile loaderFile;
    FileKind file;
    uint32_t lockMs;  // 15000: the pumping wait; otherwise one try of that long
    int operation;    // the progress window's ProgressOperation
    EndRule end;
    int successMessage;  // 0: none
    StepOrder order;
};

inline constexpr uint32_t kLongLockMs = 15000;
inline constexpr uint32_t kShortLockMs = 10;

std::span<const Command> CommandTable();
const Command* FindCommand(uint32_t id);

// The open dialog of a kind, starting at `initialName`.
FileDialogRequest FileRequest(FileKind kind, const QString& initialName);
// The profile value of section "Path" that remembers a kind's file; null for none.
const char* PathValueName(FileKind kind);
// The file a kind's dialog starts at: its "Path" value, the work folder without one; fonts start
// in the folder "Fonts" beside the program.
QString InitialFile(FileKind kind);
// Whether the kind's path is stored after the file loaded (else only after the command succeeded).
bool RemembersOnLoad(FileKind kind);

// The profile's stored path of a "Path" value, the work folder when there is none.
QString GetLastFolder(const char* valueName);
void SetLastFolder(const QString& path, const char* valueName);

} // namespace Maintenance
