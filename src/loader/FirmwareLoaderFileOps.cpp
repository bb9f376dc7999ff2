// CFirmwareLoader: the maintenance commands on the device flash file system — a language packet
// sent in place of the older ones, a font or file placed, all objects removed, the files copied
// to the PC.

#include "loader/FirmwareLoader.h"

#include "common/PumpedWait.h"
#include "loader/LoaderLog.h"

#include <array>

using loader_log::Cancelled;
using loader_log::Log;
using loader_log::LogError;

namespace {

// Wraps the work on the flash file system in a common frame: enter the loader, read the boot and
// program headers, scan or write, then wait for the device and leave. EnterLoaderForFlashFiles
// does the entry for three of the commands, while SendLanguagePacket goes through StartUpdate and
// ends in BootDevice. The headers must be read before anything is placed or removed, because
// PlacementAreaStart uses the program size to keep clear of the firmware.
constexpr uint32_t kCheckPauseMs = 100;

} // namespace

// On success the loader is left running and the caller has to leave it. If a header cannot be
// read, the loader is left here before 0 is returned.
int CFirmwareLoader::EnterLoaderForFlashFiles(CComPort& port, CProgressLogDlg* progress, int& mode)
{
    if (EnterLoaderForTool(port, progress, false, mode) == 0)
        return 0;
    bool empty = false;
    if (ReadBootHeader(port, progress, false) != 0 && ReadProgramHeader(port, progress, empty, false) != 0)
        return 1;
    WaitDevice(port, progress);
    LeaveLoader(port, progress);
    return 0;
}

int CFirmwareLoader::SendLanguagePacket(CComPort& port, CProgressLogDlg* progress, bool production)
{
    LogProgramVersion(progress);
    const std::optional<ImageSection> code = m_file.CodeSection();
    uint32_t lowest = 0;
    uint32_t highest = 0;
    if (!code || GetImageRange(*code, lowest, highest, kImageClassFlash) == 0)
        return 0;
    // Both ends belong to the image, hence the 1: 0x100000 to 0x1234FF is 0x23500 bytes.
    const uint32_t size = highest - lowest + 1;
    if (production)
        Log(progress, "PRODUCTION MODE");
    PrintFileHeaders(progress, lowest, nullptr);
    DbTextBuffer buffer;
    int mode = 0;
    if (StartUpdate(port, progress, production, false, &buffer, &mode) == 0)
        return 0;
    // A language packet does not touch the database, so the text that StartUpdate may have
    // received is dropped at once.
    FreeDbBuffer(&buffer);
    bool empty = false;
    // The order matters: the two checks follow the header reads, and the first failure skips the
    // rest and takes the device out of the loader.
    if (ReadBootHeader(port, progress, production) == 0 || ReadProgramHeader(port, progress, empty, production) == 0 ||
        CheckFlashRequirement(progress, mode, true) == 0 || CheckFirmwareCompatibility(progress, true, production) == 0) {
        WaitDevice(port, progress);
        LeaveLoader(port, progress);
        return 0;
    }
    if (!PumpedWait(kCheckPauseMs, progress) || Cancelled(progress))
        return 0;
    Log(progress, "/   REMOVING OLD LANGUAGE PACKETS");
    // Old packets go first so that their sectors count as erased in the search for free space
    // below.
    if (RemoveLanguagePackets(port, progress, PlacementAreaStart()) == 0) {
        LogError(progress, "COULD NOT REMOVE OLD LANGUAGE PACKETS!");
        return 0;
    }
    const uint32_t free = FindFreeFlashSpace(port, progress, size);
    if (free == 0) {
        LogError(progress, "FLASH FULL");
        return 0;
    }
    Log(progress, "SENDING LANGUAGE CODE");
    // The offset moves the image from its own addresses to the space found: with lowest at
    // 0x100000 and free at 0x650000 it is 0x550000.
    if (WriteImage(port, progress, *code, free - lowest, kImageClassFlash) == 0)
        return 0;
    Log(progress, "/   BOOTING DEVICE");
    return BootDevice(port, progress, mode);
}

int CFirmwareLoader::SendFlashFile(CComPort& port, CProgressLogDlg* progress, bool fileFlag, const QString& path)
{
    LogProgramVersion(progress);
    // An object the relay could never find again is refused before the loader is entered.
    if (!BuildFlashObject(progress, path, fileFlag, nullptr))
        return 0;
    int mode = 0;
    if (EnterLoaderForFlashFiles(port, progress, mode) == 0)
        return 0;
    // Address 0 makes WriteFlashFile look for free space itself. The loader is left afterwards
    // whether or not the write worked, and the result is passed on.
    const int result = WriteFlashFile(port, progress, path, 0, fileFlag);
    WaitDevice(port, progress);
    LeaveLoader(port, progress);
    return result;
}

int CFirmwareLoader::RemoveFlashObjects(CComPort& port, CProgressLogDlg* progress)
{
    int mode = 0;
    if (EnterLoaderForFlashFiles(port, progress, mode) == 0 || Cancelled(progress))
        return 0;
    using Removal = int (CFirmwareLoader::*)(CComPort&, CProgressLogDlg*, uint32_t);
    struct Step {
        const char* title;
        Removal removal;
        const char* failure;
    };
    // Fonts that lie behind a file, off a 64 KB boundary, are not found by the font step; they go
    // with their file in the last one.
    static constexpr std::array<Step, 3> kSteps{{
        {"/   REMOVING LANGUAGE PACKETS", &CFirmwareLoader::RemoveLanguagePackets, "COULD NOT REMOVE LANGUAGE PACKETS!"},
        {"/   REMOVING FONTS", &CFirmwareLoader::RemoveFonts, "COULD NOT REMOVE FONTS!"},
        {"/   REMOVING OTHER FILES", &CFirmwareLoader::RemoveOtherFiles, "COULD NOT REMOVE FILES!"},
    }};
    const uint32_t from = PlacementAreaStart();
    // The first step that fails ends the run, so later kinds of object stay in flash.
    for (const Step& step : kSteps) {
        Log(progress, step.title);
        if ((this->*step.removal)(port, progress, from) == 0) {
            LogError(progress, step.failure);
            return 0;
        }
    }
    WaitDevice(port, progress);
    LeaveLoader(port, progress);
    return 1;
}

int CFirmwareLoader::GetFlashFiles(CComPort& port, CProgressLogDlg* progress)
{
    if (!m_file.LoaderSection())
        return 0;
    int mode = 0;
    if (EnterLoaderForFlashFiles(port, progress, mode) == 0 || Cancelled(progress))
        return 0;
    // Zero is also returned when a single file could not be saved, although the other files may
    // have been copied.
    if (FetchFlashFiles(port, progress, PlacementAreaStart()) == 0) {
        LogError(progress, "COULD NOT UPLOAD FILES!");
        return 0;
    }
    WaitDevice(port, progress);
    LeaveLoader(port, progress);
    return 1;
}
