// CFirmwareLoader: the device info file kept per serial number across an update, and the identity
// items read from the old firmware and written back into the new one.

#include "loader/FirmwareLoader.h"

#include "comm/ComPort.h"
#include "common/FormatText.h"
#include "common/LineTools.h"
#include "common/PumpedWait.h"
#include "loader/LoaderLog.h"
#include "platform/Clock.h"
#include "platform/ProgramFiles.h"

#include <QDir>

#include <cctype>
#include <cstdlib>

using loader_log::Cancelled;
using loader_log::Log;
using loader_log::LogError;

namespace {

constexpr qint64 kInfoReadLimit = 4095;
constexpr size_t kInfoShortest = 6;
constexpr size_t kInfoLineLimit = 226;
// Counts key and value together, without the colon and the line end.
constexpr size_t kInfoEntryLimit = 118;
constexpr uint32_t kSerialNotAllowed = 100;
constexpr size_t kIdentityText = 48;
constexpr size_t kSerialText = 32;
constexpr size_t kSoftwareTypeText = 20;
constexpr size_t kForDeviceText = 40;
constexpr size_t kNumberText = 16;
constexpr size_t kTestedByText = 240;
constexpr uint32_t kAnswerPollMs = 1000;
constexpr uint32_t kAnswerWaitMs = 180000;
constexpr uint32_t kSettleMs = 5000;
// Mode numbers below this are not accepted from the item's range; CheckFirmwareMode then tries the
// device type.
constexpr int kModeNumberBelow = 5;
constexpr int kSingleOptionType = 231;

// Device types whose last three characters name their firmware mode.
constexpr std::string_view kModeSuffixes[] = {"135", "140", "150", "210", "230", "245", "255", "260", "265"};

// The items that identify the device's software, in the order they are written back.
struct IdentityItem {
    // Ties the name used on the port to the member holding its text, so reading and writing back
    // run through one table.
    const char* name;
    std::string CFirmwareLoader::DeviceIdentity::*member;
};
// The position in this table is also the bit in m_identityKnown, so that set needs room for every
// entry.
constexpr IdentityItem kIdentityItems[] = {
    {"ZoltType", &CFirmwareLoader::DeviceIdentity::firmwareMode},
    {"DeviceType", &CFirmwareLoader::DeviceIdentity::deviceType},
    {"DeviceName", &CFirmwareLoader::DeviceIdentity::deviceName},
    {"mAOptionParameter", &CFirmwareLoader::DeviceIdentity::mAOption},
};
// The place of an identity member in the table above: the bit that says the relay gave it.
constexpr std::size_t ItemIndex(std::string CFirmwareLoader::DeviceIdentity::*member)
{
    // A member that is not in the table gives the table's size, which is no valid bit.
    std::size_t i = 0;
    while (i < std::size(kIdentityItems) && kIdentityItems[i].member != member)
        ++i;
    return i;
}

int LeadingNumber(std::string_view text)
{
    int n = 0;
    for (char c : text) {
        // Testing n before it grows keeps it from overflowing: the largest result is 1000009.
        // Digits beyond that are ignored, and a text without a leading digit gives 0. "140A" gives
        // 140.
        if (!std::isdigit(static_cast<unsigned char>(c)) || n > 100000)
            break;
        n = n * 10 + (c - '0');
    }
    return n;
}

// The first run of digits in the text, 0 without one.
int FirstNumber(std::string_view text)
{
    const size_t digit = text.find_first_of("0123456789");
    return digit == std::string_view::npos ? 0 : LeadingNumber(text.substr(digit));
}

long AsLong(uint32_t size)
{
    // Goes through a signed 32-bit value so that the result does not depend on the width of long:
    // an erased 0xFFFFFFFF is written as -1 everywhere.
    return static_cast<long>(static_cast<int32_t>(size));
}

} // namespace

// --- Device info file -----------------------------------------------------------------------

QString CFirmwareLoader::InfoFileName(uint32_t serialNumber)
{
    // Padded to eight digits: serial number 1234 gives ZOLT00001234.txt.
    return QString::asprintf("ZOLT%08ld.txt", static_cast<long>(serialNumber));
}

int CFirmwareLoader::OpenInfoFile()
{
    // Opening for reading and writing creates a missing file but not a missing folder, so a
    // failure leads to one more try after the folder has been made. The old contents are not cut
    // off here.
    if (m_infoFile.open(QIODevice::ReadWrite))
        return 1;
    return CreateFolderPath() && m_infoFile.open(QIODevice::ReadWrite) ? 1 : 0;
}

// Takes over what an earlier run left for this serial number, then leaves the file open for
// WriteDeviceInfoFile. Any file still open from another device is closed first.
int CFirmwareLoader::SaveDeviceInfoFile(uint32_t serialNumber, CProgressLogDlg* progress)
{
    m_infoFile.close();
    if (m_workFolder.isEmpty() || serialNumber == kSerialNotAllowed)
        return 0;
    // A shared temporary folder would let anyone leave switches for any serial number: only the
    // user's own data folder stands in for a work folder that cannot be used.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Folder and name are joined as they are, so the work folder has to end in a separator.
        m_infoFile.setFileName(m_workFolder + InfoFileName(serialNumber));
        // Reading is tried separately from writing, so a file in a folder that allows only reading
        // is still used before the fallback takes over.
        if (m_infoFile.open(QIODevice::ReadOnly)) {
            ReadDeviceInfoFile(progress);
            m_infoFile.close();
        }
        if (OpenInfoFile() != 0)
            return 1;
        const QString fallback = platform::CProgramFiles::UserDataFolder();
        // With no other folder to try, a second round would only fail in the same way.
        if (fallback.isEmpty() || QDir(fallback) == QDir(m_workFolder))
            return 0;
        // This changes the loader's work folder itself, not just the place of this one file.
        SetWorkFolder(fallback);
    }
    return 0;
}

int CFirmwareLoader::ReadDeviceInfoFile(CProgressLogDlg* progress)
{
    if (!m_infoFile.isOpen() || !m_infoFile.seek(0))
        return 0;
    const QByteArray bytes = m_infoFile.read(kInfoReadLimit);
    if (static_cast<size_t>(bytes.size()) < kInfoShortest)
        return 0;
    // ReadInfoValue searches this copy, so the file can be closed once this method is done.
    m_infoText.assign(bytes.constData(), static_cast<size_t>(bytes.size()));

    std::string value;
    // The count in the file replaces the one held, whereas the texts below only fill gaps.
    if (ReadInfoValue("DEV_SWWriteCount", value, kNumberText) != 0)
        m_updateCount = static_cast<uint16_t>(std::strtoul(value.c_str(), nullptr, 10));
    const auto fill = [&](std::string_view key, std::string& member, size_t capacity) {
        // A text already held wins over the file. Filling it here does not set its bit in
        // m_identityKnown, so WriteProductionData will not send a text known only from the file.
        if (member.empty() && ReadInfoValue(key, value, capacity) != 0)
            member = value;
    };
    fill("SET_SWMode", m_identity.firmwareMode, kIdentityText);
    fill("SET_DeviceType", m_identity.deviceType, kIdentityText);
    fill("SET_DeviceName", m_identity.deviceName, kIdentityText);
    fill("SET_mAOutput", m_identity.mAOption, kIdentityText);
    fill("DEV_SWType", m_identity.softwareType, kSoftwareTypeText);
    fill("DEV_SWDevice", m_identity.softwareForDevice, kForDeviceText);

    // Only the exact value "1" turns a switch on. Both are assigned on every read, so a missing
    // entry turns off one left from another device.
    m_identity.checkingDisabled = ReadInfoValue("DEV_DisableChecking", value, kNumberText) != 0 && value == "1";
    m_identity.databaseWritingDisabled =
        ReadInfoValue("DEV_DisableDBWriting", value, kNumberText) != 0 && value == "1";
    // A switch that relaxes the update's checks is never taken silently.
    if (m_identity.checkingDisabled)
        LogError(progress, "DEVICE CHECKING DISABLED BY " + m_infoFile.fileName().toStdString());
    if (m_identity.databaseWritingDisabled)
        Log(progress, "DATABASE WRITING DISABLED BY " + m_infoFile.fileName().toStdString());
    return 1;
}

int CFirmwareLoader::ReadInfoValue(std::string_view key, std::string& value, size_t capacity) const
{
    // The lower limit also keeps capacity - 2 below from wrapping.
    if (capacity <= 5 || key.empty())
        return 0;
    for (std::string_view line : SplitLines(m_infoText)) {
        if (line.size() <= key.size() || line.size() >= kInfoLineLimit)
            continue;
        const size_t colon = line.find(':');
        // The key must equal everything before the first colon. Later colons belong to the value,
        // so "ZEF_PATH:C:/new" gives "C:/new".
        if (colon == 0 || colon == std::string_view::npos || line.substr(0, colon) != key)
            continue;
        std::string_view rest = line.substr(colon + 1);
        rest = rest.substr(0, rest.find('\r'));
        // The first line with the key decides, even when its value is empty or too long; a later
        // duplicate is not tried. A capacity of 16 takes up to 13 characters.
        if (rest.empty() || rest.size() >= capacity - 2)
            return 0;
        value.assign(rest);
        return 1;
    }
    return 0;
}

int CFirmwareLoader::WriteInfoLine(std::string_view key, std::string_view value)
{
    // A line that is too long is refused, not cut. With the key ZEF_PATH, 8 characters, the value
    // may have up to 110 bytes.
    if (key.empty() || key.size() + value.size() > kInfoEntryLimit || !m_infoFile.isOpen())
        return 0;
    std::string line(key);
    line += ':';
    line += value;
    line += "\r\n";
    return m_infoFile.write(line.data(), static_cast<qint64>(line.size())) == static_cast<qint64>(line.size()) ? 1 : 0;
}

int CFirmwareLoader::WriteInfoNumber(std::string_view key, long number)
{
    return WriteInfoLine(key, FormatText("%ld", number));
}

// Needs the file that SaveDeviceInfoFile left open, and closes it when done, so each write needs a
// new opening.
int CFirmwareLoader::WriteDeviceInfoFile(CProgressLogDlg* progress)
{
    if (!m_infoFile.isOpen())
        return 0;
    // The file is rebuilt entirely from the loader's members. Whatever is to survive must have
    // been read into them beforehand.
    m_infoFile.resize(0);
    m_infoFile.seek(0);
    bool ok = true;
    // After the first failure the remaining lines are skipped and the method returns 0, though the
    // lines already written stay in the file.
    const auto line = [&](std::string_view key, std::string_view value) { ok = ok && WriteInfoLine(key, value) != 0; };
    const auto number = [&](std::string_view key, long value) { ok = ok && WriteInfoNumber(key, value) != 0; };

    Log(progress, "Saving prg header info ...");
    line("DEV_BootCodeVer", m_identity.bootCodeRevision);
    line("DEV_SWType", m_identity.softwareType);
    line("DEV_SWDevice", m_identity.softwareForDevice);
    number("DEV_SWWriteCount", m_updateCount);
    number("DEV_ROMSize", AsLong(m_identity.memorySizes[0]));
    number("DEV_RAMSize", AsLong(m_identity.memorySizes[1]));
    number("DEV_CPUROMSize", AsLong(m_identity.memorySizes[4]));
    number("DEV_OriginalBitRate", m_startingBitRate);
    number("DEV_SWBitRate", m_firmwareBitRate);
    number("DEV_BootCodeBitRate", m_loaderBitRate);
    // Written again because the old contents are gone; otherwise a switch would work for one
    // update only.
    if (m_identity.checkingDisabled)
        line("DEV_DisableChecking", "1");
    if (m_identity.databaseWritingDisabled)
        line("DEV_DisableDBWriting", "1");
    if (ok)
        Log(progress, "Saving old firmware info ...");
    line("SET_SWMode", m_identity.firmwareMode);
    line("SET_DeviceType", m_identity.deviceType);
    line("SET_DeviceName", m_identity.deviceName);
    line("SET_mAOutput", m_identity.mAOption);
    if (ok)
        Log(progress, "Saving new firmware info ...");
    line("ZEF_PATH", m_loadedPath.toStdString());
    line("ZEF_SWType", m_fileIdentity.softwareType);
    line("ZEF_SWDevice", m_fileIdentity.softwareForDevice);
    number("ZEF_SWSize", AsLong(m_fileIdentity.codeEnd));
    m_infoFile.close();
    return ok ? 1 : 0;
}

// --- Identity items -------------------------------------------------------------------------

int CFirmwareLoader::ReadDeviceIdentity(CComPort& port, CProgressLogDlg* progress)
{
    if (!port.CheckAlive(false, progress))
        return 0;
    port.Purge();
    std::string value;
    for (std::size_t i = 0; i < std::size(kIdentityItems); ++i) {
        // An item that cannot be read keeps its earlier text and stays unmarked. One that is read
        // as empty is marked, and is later written back as empty.
        if (port.GetItem(kIdentityItems[i].name, value, kIdentityText, progress) != 0) {
            m_identity.*kIdentityItems[i].member = value;
            m_identityKnown.set(i);
        }
    }
    // The number given by the running firmware replaces the one from the boot header, unless the
    // answer is empty.
    if (port.GetItem("SerNo", value, kSerialText, progress) != 0 && !value.empty())
        m_serialNumber = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
    // Comes after the loop because it replaces the mode just read from ZoltType with the one it
    // works out itself.
    CheckFirmwareMode(&port, progress);
    port.Purge();
    return 1;
}

// Works out the mode in two steps: first from the range text of the ZoltType item, then, if that
// gives no usable number, from the end of the device type. Apart from a null port it always
// returns 1, even when no mode was found.
int CFirmwareLoader::CheckFirmwareMode(CComPort* port, CProgressLogDlg* progress)
{
    if (port == nullptr)
        return 0;
    ItemDescription description;
    std::string mode;
    // The mode starts behind the first four characters of the range; a shorter range leaves it
    // empty, which counts as 0 below.
    if (port->ReadItemDescription("ZoltType", description, progress) && description.range.size() > 4)
        mode = description.range.substr(4);
    if (LeadingNumber(mode) < kModeNumberBelow) {
        // Read into its own text: the device type kept for writing back stays as it was read.
        std::string type;
        if (port->GetItem("DeviceType", type, kIdentityText, progress) != 0) {
            if (type.size() > 3) {
                const std::string_view last = std::string_view(type).substr(type.size() - 3);
                for (std::string_view suffix : kModeSuffixes) {
                    // A type ending in "140" gives mode "140". With no matching ending the mode
                    // keeps what the range gave.
                    if (last == suffix)
                        mode = last;
                }
            }
            if (FirstNumber(type) == kSingleOptionType) {
                // For this type the option is set whatever was read before, and marked as known so
                // that WriteProductionData sends it.
                m_identity.mAOption = "Yes";
                m_identityKnown.set(ItemIndex(&CFirmwareLoader::DeviceIdentity::mAOption));
            }
        }
    }
    m_identity.firmwareMode = mode;
    m_identityKnown.set(ItemIndex(&CFirmwareLoader::DeviceIdentity::firmwareMode));
    Log(progress, "  FIRMWARE MODE = " + mode);
    return 1;
}

// Polls once a second until the device answers, for up to three minutes. An answer at the first
// try returns at once with waited false; otherwise waited tells the caller that the device was
// still busy.
int CFirmwareLoader::WaitForDevice(CComPort& port, CProgressLogDlg* progress, bool& waited)
{
    waited = false;
    const uint32_t start = platform::TickCount();
    while (!port.CheckAlive(false, progress)) {
        if (!waited)
            Log(progress, "PLEASE WAIT (0...5 min)");
        waited = true;
        if (port.IsAborted() || Cancelled(progress) || platform::TicksElapsed(start, kAnswerWaitMs))
            return 0;
        if (!PumpedWait(kAnswerPollMs, progress))
            return 0;
        port.ResetErrorFlags();
    }
    // A device that has only just begun to answer gets five more seconds. Cancelling during that
    // time counts as failure.
    return waited ? (PumpedWait(kSettleMs, progress) ? 1 : 0) : 1;
}

// Runs once the new firmware answers. It works out the mode again from that firmware before
// writing, so the mode sent is not simply the one read from the old firmware.
int CFirmwareLoader::WriteProductionData(CComPort& port, CProgressLogDlg* progress)
{
    port.Purge();
    port.ResetErrorFlags();
    bool waited = false;
    if (WaitForDevice(port, progress, waited) == 0)
        return 0;
    port.Purge();
    port.ResetErrorFlags();
    CheckFirmwareMode(&port, progress);
    // A refused password is only logged. The writes are still tried, and their own results decide
    // the return value.
    if (port.SendCalibrationPassword(progress) == 0)
        Log(progress, "ERROR: COULD NOT OPEN CALIB PASSWORD");
    int result = 1;
    for (std::size_t i = 0; i < std::size(kIdentityItems); ++i) {
        const IdentityItem& item = kIdentityItems[i];
        // An item never read (the relay was found in its boot code) keeps what the relay holds:
        // writing our empty text would blank it.
        if (!m_identityKnown.test(i)) {
            Log(progress, FormatText("  %s NOT READ FROM THE DEVICE: KEPT", item.name));
            continue;
        }
        if (port.SetItemVerified(item.name, m_identity.*item.member, progress) == 0) {
            LogError(progress, FormatText("ERROR: COULD NOT WRITE %s", item.name));
            // One failed item does not stop the others; the failure is remembered for the return
            // value.
            result = 0;
        }
    }
    if (waited) {
        std::string tested;
        // Cancelling either pause returns 0 even if every item was written.
        if (!PumpedWait(kSettleMs, progress))
            return 0;
        port.GetItem("TestedBy", tested, kTestedByText, progress);
        if (!PumpedWait(kSettleMs, progress))
            return 0;
        port.GetItem("TestedBy", tested, kTestedByText, progress);
    }
    return result;
}
