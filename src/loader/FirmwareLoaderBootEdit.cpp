// CFirmwareLoader: editing the boot header, in the boot header dialog or with the values of a
// batch run. The boot sector is rewritten whole; on the first generation it holds the boot code
// itself, so the image is made complete before the erase, and what the device then holds is
// compared with it, erased and written again while it differs.

#include "loader/FirmwareLoader.h"

#include "comm/ComPort.h"
#include "common/FormatText.h"
#include "loader/BootHeaderDlg.h"
#include "loader/HeaderLayout.h"
#include "loader/LoaderLog.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <vector>

using loader_log::Cancelled;
using loader_log::Log;
using loader_log::LogError;
using loader_log::Status;

namespace bh = boot_header;

namespace {

constexpr uint32_t kNoSerial = 0xFFFFFFFF;
constexpr uint32_t kFreshSerial = 100;
constexpr int kWritePasses = 3;

} // namespace

// A sector left erased by a write that never took has lost its boot code: the image kept from that
// attempt is what belongs there, not the erased bytes.
void CFirmwareLoader::UseKeptBootSector(CProgressLogDlg* progress, std::vector<uint8_t>& sector)
{
    // A single byte other than 0xFF means the sector was not left erased, and then the device's
    // own contents are used.
    if (m_keptBootSector.isEmpty() || !std::all_of(sector.begin(), sector.end(), [](uint8_t b) { return b == 0xFF; }))
        return;
    QFile file(m_keptBootSector);
    // The size must match exactly, so an image kept from a device with another boot sector size is
    // refused and the copy below fills the sector without overrunning it.
    if (!file.open(QIODevice::ReadOnly) || file.size() != static_cast<qint64>(sector.size()))
        return;
    const QByteArray kept = file.readAll();
    std::copy(kept.begin(), kept.end(), sector.begin());
    Log(progress, "  BOOT SECTOR ERASED: USING THE KEPT IMAGE " + m_keptBootSector.toStdString());
}

// Three results: -1 when the dialog is not closed with OK, 1 to clear the hardware version, 0 to
// keep it.
int CFirmwareLoader::RunBootHeaderDialog(std::span<uint8_t> header, bool production)
{
    CBootHeaderDlg dialog;
    dialog.SetHeader(header);
    // The serial number is four bytes, high byte first, and the last index is inclusive: 00 00 00
    // 64 reads as 100, which is kFreshSerial.
    const uint32_t serial = GetBE(header, bh::kSerial, bh::kSerial + 3);
    bool clear = false;
    // An erased or fresh serial number, or a production run, means that the device has no identity
    // worth keeping, so its texts are blanked and clearing the hardware version is preselected.
    if (serial == kNoSerial || serial == kFreshSerial || production) {
        FillFF(header, bh::kDeviceId, bh::kDeviceIdSize);
        FillFF(header, bh::kOrderCode, bh::kTextSize);
        clear = true;
    }
    dialog.SetClearHwVersion(clear);
    if (dialog.DoModal() != CDialogModel::kIdOk)
        return -1;
    return dialog.GetClearHwVersion() ? 1 : 0;
}

// Overwrites all three fields: an empty text removes what the device held instead of leaving it
// alone. EditBootHeader calls this only for serial numbers from 2 up.
void CFirmwareLoader::ApplyBatchEdit(CProgressLogDlg* progress, std::span<uint8_t> header, int64_t serialNumber,
                                     std::string_view deviceId, std::string_view orderCode)
{
    Log(progress, FormatText("Serial number changed to %d", static_cast<int>(serialNumber)));
    // Stored high byte first, so 258 becomes 00 00 01 02.
    PutBE(header, static_cast<uint32_t>(serialNumber), bh::kSerial, bh::kSerial + 3);
    if (!deviceId.empty()) {
        Log(progress, "KV serial number changed to " + std::string(deviceId));
        PutHeaderText(header, bh::kDeviceId, bh::kDeviceIdSize, deviceId);
    } else {
        Log(progress, "KV serial number removed");
        FillFF(header, bh::kDeviceId, bh::kDeviceIdSize);
    }
    if (!orderCode.empty()) {
        Log(progress, "Order code changed to " + std::string(orderCode));
        PutHeaderText(header, bh::kOrderCode, bh::kTextSize, orderCode);
    } else {
        Log(progress, "Order code removed");
        FillFF(header, bh::kOrderCode, bh::kTextSize);
    }
}

void CFirmwareLoader::PrepareEditedHeader(std::span<uint8_t> header, bool clearHwVersion)
{
    // Everything from kUnused to the end of the header goes back to the erased value.
    FillFF(header, bh::kUnused, bh::kSize - bh::kUnused);
    if (clearHwVersion) {
        ClearHeaderText(header, bh::kHwVersion, bh::kHwVersionSize);
        // The remembered version is dropped together with the one in the header, so that the two
        // agree.
        m_identity.hwVersion.clear();
        return;
    }
    auto hw = header.subspan(bh::kHwVersion, bh::kHwVersionSize);
    // Zeros inside the field become 0xFF and only the last byte ends the text: '1' '2' 00 00 00
    // turns into '1' '2' FF FF 00. The last byte is left out here because it is set to 0 next.
    std::replace(hw.begin(), hw.end() - 1, uint8_t{0}, uint8_t{0xFF});
    hw.back() = 0;
}

// Erase, write, read back and compare, up to three passes. A sector that still differs keeps its
// image in the work folder; the loader stays running so that the write can be tried again.
int CFirmwareLoader::WriteBootSector(CComPort& port, CProgressLogDlg* progress, std::span<const uint8_t> image,
                                     uint32_t address)
{
    const auto size = static_cast<uint32_t>(image.size());
    std::vector<uint8_t> back(size);
    for (int pass = 1; pass <= kWritePasses; ++pass) {
        // Cancelling is looked at only between passes, so a successful erase is always followed by
        // a write attempt. A cancelled run then goes on to keep the image, like one that used up
        // its passes.
        if (Cancelled(progress))
            break;
        if (pass > 1)
            Log(progress, FormatText("  RETRYING BOOT SECTOR %d/%d", pass, kWritePasses));
        Log(progress, "ERASING FLASH BOOT SECTOR");
        if (EraseSector(port, progress, address) == 0)
            continue;
        Log(progress, "WRITING BOOT-CODE BACK TO DEVICE");
        if (WriteMemory(port, progress, image.data(), size, address) == 0)
            continue;
        // A write that cannot be read back does not count as done, and the next pass starts again
        // with an erase.
        if (ReadMemory(port, progress, back.data(), size, address) == 0)
            continue;
        if (std::equal(back.begin(), back.end(), image.begin()))
            return 1;
        LogError(progress, "BOOT SECTOR DIFFERS FROM WHAT WAS WRITTEN");
    }
    // Forgotten first, so that the member names a file only when this image was saved completely.
    // The message below and UseKeptBootSector both go by it.
    m_keptBootSector.clear();
    if (const std::optional<QString> path = MakeDeviceFileName("bin", "bootsector")) {
        CreateFolderPath();
        // QSaveFile puts the data under its final name only on commit, so a short write leaves no
        // truncated image there to be picked up later.
        QSaveFile file(*path);
        if (file.open(QIODevice::WriteOnly) &&
            file.write(reinterpret_cast<const char*>(image.data()), size) == static_cast<qint64>(size) && file.commit())
            m_keptBootSector = *path;
    }
    LogError(progress, "BOOT SECTOR NOT WRITTEN");
    if (!m_keptBootSector.isEmpty())
        Log(progress, "  SECTOR IMAGE KEPT IN " + m_keptBootSector.toStdString());
    LogError(progress, "DO NOT SWITCH THE DEVICE OFF: THE LOADER IS STILL RUNNING, TRY AGAIN");
    return 0;
}

// Returns 1 for a verified write and also for a cancelled dialog, which changes nothing on the
// device. A serial number below 2 asks for the dialog, anything else is a batch edit.
int CFirmwareLoader::EditBootHeader(CComPort& port, bool leave, int64_t serialNumber, std::string_view deviceId,
                                    std::string_view orderCode, bool production, CProgressLogDlg* progress)
{
    if (!m_file.CodeSection())
        return 0;
    int mode = 0;
    if (StartUpdate(port, progress, production, !leave, nullptr, &mode) == 0)
        return 0;
    Status(progress, ProgressStatus::kSeparator);
    Log(progress, "READING BOOT-CODE FROM DEVICE");
    const bool q47 = IsQ47LoaderMode(mode);
    // On the Q47 loader the header opens a sector at the start of external flash. Otherwise the
    // sector is at address 0 and the header lies inside it at kFirstAddress.
    const uint32_t sectorAddress = q47 ? m_map.extFlashStart : 0;
    const uint32_t sectorSize = q47 ? bh::kQ47SectorSize : bh::kFirstSectorSize;
    const uint32_t headerOffset = q47 ? 0 : bh::kFirstAddress;
    std::vector<uint8_t> sector(sectorSize);
    if (ReadMemory(port, progress, sector.data(), sectorSize, sectorAddress) == 0) {
        Log(progress, "UNABLE TO READ BOOT-CODE!");
        return 0;
    }
    // Done before any edit, so that the new values go into the restored image and are not
    // overwritten by it.
    UseKeptBootSector(progress, sector);
    // A view into the sector, not a copy: edits made through it are what WriteBootSector writes.
    // The vector must not be resized while it is in use.
    const std::span<uint8_t> header(sector.data() + headerOffset, bh::kSize);
    // With the serial number blanked, RunBootHeaderDialog reads it as kNoSerial.
    if (production) {
        FillFF(header, bh::kDeviceId, bh::kDeviceIdSize);
        FillFF(header, bh::kSerial, 4);
        FillFF(header, bh::kOrderCode, bh::kTextSize);
    }
    // Stays true for a batch edit, since only the dialog can ask to keep the hardware version.
    bool clearHwVersion = true;
    if (serialNumber < 2) {
        const int answer = RunBootHeaderDialog(header, production);
        if (answer < 0) {
            if (leave && WaitDevice(port, progress) != 0)
                LeaveLoader(port, progress);
            return 1;
        }
        clearHwVersion = answer == 1;
    } else {
        ApplyBatchEdit(progress, header, serialNumber, deviceId, orderCode);
    }
    // The mode is asked again right before the erase, because the dialog may have stood open for a
    // long time. No answer leads to a resync, and a device no longer in a loader is left
    // unwritten.
    const int running = QueryRunningMode(port, progress, nullptr, 3);
    const int now = running != 0 ? running : ResyncAndQueryMode(port, progress);
    if (now != kModeLoaderGen1 && !IsQ47LoaderMode(now))
        return 0;
    PrepareEditedHeader(header, clearHwVersion);
    // On failure the loader is not left, and the remembered serial number and texts keep their
    // earlier values.
    if (WriteBootSector(port, progress, sector, sectorAddress) == 0)
        return 0;
    // The kept image is dropped only after a verified write. If the file cannot be removed, its
    // path stays remembered.
    if (!m_keptBootSector.isEmpty() && QFile::remove(m_keptBootSector))
        m_keptBootSector.clear();

    const uint32_t serial = GetBE(header, bh::kSerial, bh::kSerial + 3);
    // An unset serial number does not replace the remembered one, except in production, where FF
    // FF FF FF is taken over as it is.
    if (serial != kNoSerial || production)
        m_serialNumber = serial;
    // Taken from the edited header, which the read-back has just shown to be what the device
    // holds.
    m_identity.deviceId = CopyHeaderText(header, bh::kDeviceId, bh::kDeviceIdSize);
    m_identity.orderCode = CopyHeaderText(header, bh::kOrderCode, bh::kTextSize);
    if (leave) {
        WaitDevice(port, progress);
        LeaveLoader(port, progress);
    }
    return 1;
}
