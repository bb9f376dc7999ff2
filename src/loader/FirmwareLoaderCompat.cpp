// CFirmwareLoader: whether a loaded firmware file may go on the device in the loader: its model,
// the flash it needs, its software type, and how its version compares with the device's.

#include "loader/FirmwareLoader.h"

#include "common/FormatText.h"
#include "common/Host.h"
#include "loader/LoaderLog.h"
#include "platform/Profile.h"

#include <algorithm>
#include <cstdio>

using loader_log::Log;

namespace {

constexpr int kMessageFlashMightBeEmpty = 33;
// The largest need in bytes that boot code older than 4.4 may still load; one byte more, 0x80000
// or 512 KB, already calls for newer boot code.
constexpr uint32_t kBigFirmware = 0x7FFFF;
constexpr int32_t kSerialTestDevice = 100;
constexpr const char* kTestGeneration = "Q480TEST";

// The Q47 generation's software types.
constexpr std::array<std::string_view, 8> kQ47Types = {"ZOLT 14",  "ZOLT K9",     "ZEB 8HMk",    "ZOLT 812",
                                                       "ZOLT 8XX", "KALDORA T7U", "KALDORA T7X", "TQ K9"};

bool IsQ47Type(std::string_view type)
{
    return std::find(kQ47Types.begin(), kQ47Types.end(), type) != kQ47Types.end();
}

// Matches a Q47 name anywhere in the text, where IsQ47Type wants the whole text to be equal: "ZOLT
// 14 A" passes here and fails there.
bool NamesQ47Type(std::string_view type)
{
    return std::any_of(kQ47Types.begin(), kQ47Types.end(),
                       [type](std::string_view name) { return type.find(name) != std::string_view::npos; });
}

bool IsErased(std::string_view type)
{
    // Erased flash reads as 0xFF. The cast is needed because plain char may be signed, and the
    // byte would then compare as -1.
    return !type.empty() && static_cast<uint8_t>(type.front()) == 0xFF;
}

// A size in KB with one decimal, as the refusal lines print it.
std::string Kilobytes(uint32_t bytes)
{
    // Rounds down: 1536 bytes print as "1.5" and 1023 bytes as "0.9".
    return FormatText("%d.%d", static_cast<int>(bytes / 1024), static_cast<int>(bytes % 1024 * 10 / 1024));
}

// One permitted change of software type, from the device's present type to the file's, with the
// condition under which it holds.
struct CrossModel {
    std::string_view file;
    std::string_view device;
    enum Condition { kAlways, kProduction, kFirmwareMode3 } condition;
};

// Entries work in one direction. A "ZOLT 8XX" file may go on a "ZOLT 812" device but not the
// reverse, while "TQ K9" and "ZOLT K9" need two entries to be interchangeable.
constexpr std::array<CrossModel, 8> kCrossModels = {{
    {"ZOLT 8XX", "ZOLT 812", CrossModel::kAlways},
    {"KALDORA T7U", "ZOLT 14", CrossModel::kProduction},
    {"KALDORA T7X", "ZOLT 8XX", CrossModel::kProduction},
    {"ZOLT 14", "KALDORA T7U", CrossModel::kProduction},
    {"ZOLT 8XX", "KALDORA T7X", CrossModel::kProduction},
    {"ZEB 8HMk", "ZOLT K9", CrossModel::kFirmwareMode3},
    {"TQ K9", "ZOLT K9", CrossModel::kAlways},
    {"ZOLT K9", "TQ K9", CrossModel::kAlways},
}};

} // namespace

// Returns 1 for a newer file, -1 for an older one, and 0 both for equal versions and for versions
// that cannot be compared, so 0 alone does not prove that they match.
int CFirmwareLoader::CompareVersions(const std::array<int32_t, 3>& file, const std::array<int32_t, 3>& device)
{
    // A zero in either of the first two parts counts as an unknown version; the third part may be
    // zero.
    if (device[0] == 0 || device[1] == 0 || file[0] == 0 || file[1] == 0)
        return 0;
    // Version numbers of the old and the new family do not compare.
    if ((device[0] <= 3 && file[0] > 9) || (device[0] > 9 && file[0] < 4))
        return 0;
    // The first differing part decides: file 10.156.0 against device 10.155.9 gives 1, whatever
    // the third parts hold.
    for (size_t i = 0; i < file.size(); ++i) {
        if (file[i] != device[i])
            return file[i] > device[i] ? 1 : -1;
    }
    return 0;
}

std::optional<std::string> CFirmwareLoader::DowngradeEraseLine(const std::array<int32_t, 3>& file,
                                                              const std::array<int32_t, 3>& device)
{
    const bool file10 = file[0] == 10 && file[1] < 156;
    const bool device12 = device[0] == 12 && device[1] >= 1 && device[2] >= 1;
    if (file10 && ((device[0] == 10 && device[1] >= 156) || device12))
        return FormatText("/   ERASING EXTERNAL FLASH (10.%03d >= 10.156 > 10.%03d)", device[1], file[1]);
    if (file[0] == 1 && file[1] < 946 && device[0] == 1 && device[1] >= 946)
        return FormatText("/   ERASING EXTERNAL FLASH (1.%03d >= 1.946 > 1.%03d)", device[1], file[1]);
    // The third part matters here: file 12.001-0 is below the threshold and file 12.001-1 is not.
    if (file[0] == 12 && file[1] <= 1 && file[2] < 1 && device12)
        return FormatText("/   ERASING EXTERNAL FLASH (12.%03d-%01d >= 12.001-1 > 12.%03d-%01d)", device[1], device[2],
                          file[1], file[2]);
    return std::nullopt;
}

// Looks the two types up in kCrossModels by exact match. An entry whose condition fails does not
// end the search, but no pair is listed twice, so the result is then 0.
int CFirmwareLoader::IsAllowedCrossModel(bool production) const
{
    const std::string& file = m_fileIdentity.softwareType;
    const std::string& device = m_identity.softwareType;
    for (const CrossModel& pair : kCrossModels) {
        if (file != pair.file || device != pair.device)
            continue;
        switch (pair.condition) {
        case CrossModel::kAlways:
            return 1;
        case CrossModel::kProduction:
            if (production)
                return 1;
            break;
        case CrossModel::kFirmwareMode3:
            // The type pair is not enough here: both device names must fit as well, and the mode
            // is compared as text.
            if (m_fileIdentity.softwareForDevice == "ETHERNET ADAPTER" &&
                m_identity.softwareForDevice == "FEEDER MANAGER" && m_identity.firmwareMode == "3")
                return 1;
            break;
        }
    }
    return 0;
}

int CFirmwareLoader::IsTestGeneration() const
{
    return m_identity.softwareType == kTestGeneration || m_fileIdentity.softwareType == kTestGeneration ? 1 : 0;
}

// Accepts a "ZOLT 7xx" file for a device whose type reads as a word and a listed number, so "ZOLT
// 245" passes and "ZOLT 240" does not.
int CFirmwareLoader::IsSeriesVariant() const
{
    if (m_fileIdentity.softwareType != "ZOLT 7xx")
        return 0;
    char word[32] = {};
    int number = 0;
    // The width 31 leaves room for the terminating zero in word. A type without a number after the
    // first word is no variant.
    if (std::sscanf(m_identity.softwareType.c_str(), "%31s %d", word, &number) != 2)
        return 0;
    constexpr std::array<int, 7> kSeries = {210, 230, 231, 245, 255, 260, 265};
    return std::find(kSeries.begin(), kSeries.end(), number) != kSeries.end() ? 1 : 0;
}

// Boot code and the first loader generation take whatever names no Q47 type; a Q47 loader needs
// equal types, the user's consent for an erased device, or a cross-model entry. In other modes the
// answer is 0.
int CFirmwareLoader::CheckModelCompatibility(CProgressLogDlg* progress, int mode, bool production)
{
    (void)progress;
    const std::string& file = m_fileIdentity.softwareType;
    if (mode == kModeBootCode || mode == kModeLoaderGen1)
        return NamesQ47Type(file) ? 0 : 1;
    if (!IsQ47LoaderMode(mode))
        return 0;
    if (file == m_identity.softwareType)
        return 1;
    // With the device's type erased there is nothing to compare, so the user decides, and only for
    // a file whose type is exactly a Q47 one.
    if (IsErased(m_identity.softwareType) && IsQ47Type(file))
        return IHost::Current().AskMessage(kMessageFlashMightBeEmpty, 0, {}) == kResultYes ? 1 : 0;
    return IsAllowedCrossModel(production);
}

// Returns 1 when the image fits the flash, and 0 with a logged reason when it is too big. A file
// without a code section or without flash data, or an unreadable boot code revision, also gives 0.
int CFirmwareLoader::CheckFlashRequirement(CProgressLogDlg* progress, int mode, bool fromImageStart)
{
    const std::optional<ImageSection> code = m_file.CodeSection();
    uint32_t lowest = 0;
    uint32_t highest = 0;
    if (!code || GetImageRange(*code, lowest, highest, kImageClassFlash) == 0)
        return 0;
    const bool q47 = IsQ47LoaderMode(mode);
    int bootMajor = 0;
    int bootMinor = 0;
    if (!q47) {
        Log(progress, "  boot code: " + m_identity.bootCodeRevision);
        if (std::sscanf(m_identity.bootCodeRevision.c_str(), "%d.%d", &bootMajor, &bootMinor) != 2)
            return 0;
    }
    const uint32_t base = fromImageStart ? lowest : m_map.extFlashStart;
    // Both ends are included, hence the 1: 0x100000 to 0x17FFFF needs 0x80000 bytes. An image
    // wholly below the base needs nothing, and the test keeps the unsigned subtraction from
    // wrapping.
    const uint32_t need = highest >= base ? highest - base + 1 : 0;
    const uint32_t flash = m_identity.memorySizes[0];
    if (flash < need) {
        Log(progress, FormatText("BIGGER FLASH NEEDED (%sk > %dk) (addr:%06X)!", Kilobytes(need).c_str(),
                                 static_cast<int>(flash / 1024), static_cast<unsigned>(m_map.extFlashStart)));
        return 0;
    }
    if (!q47) {
        if (need > kBigFirmware && (bootMajor < 4 || (bootMajor == 4 && bootMinor < 4))) {
            Log(progress, "UPDATE BOOTCODE FIRST TO V4.4 OR LATER (V5.7 recommended)");
            return 0;
        }
        return 1;
    }
    uint32_t cpuLowest = 0;
    uint32_t cpuHighest = 0;
    // No data for the CPU flash means nothing more to check. The second test also protects the
    // subtraction below from wrapping.
    if (GetImageRange(*code, cpuLowest, cpuHighest, kImageClassCpuFlash) == 0 || cpuHighest < m_map.cpuFlashStart)
        return 1;
    const uint32_t cpuNeed = cpuHighest - m_map.cpuFlashStart + 1;
    if (cpuNeed > m_map.cpuFlashSize) {
        Log(progress, FormatText("BIGGER CPU-FLASH NEEDED (%sk > %dk) (addr:%06X)!", Kilobytes(cpuNeed).c_str(),
                                 static_cast<int>(m_map.cpuFlashSize / 1024),
                                 static_cast<unsigned>(m_map.cpuFlashStart)));
        return 0;
    }
    return 1;
}

// Runs from the plainest match to the loosest, and the first test that applies decides, so the
// order of the tests is part of the rule.
int CFirmwareLoader::CheckFirmwareCompatibility(CProgressLogDlg* progress, bool lenient, bool production)
{
    const std::optional<ImageSection> code = m_file.CodeSection();
    uint32_t lowest = 0;
    uint32_t highest = 0;
    if (!code || GetImageRange(*code, lowest, highest, kImageClassFlash) == 0)
        return 0;
    const platform::CProfile* profile = platform::CProfile::Current();
    // The key must keep this spelling, or existing profiles lose the setting. It skips the type
    // tests but not the check above for flash data.
    if (profile != nullptr && profile->GetInt(QStringLiteral("Settings"), QStringLiteral("DEV_DisableCheking"), 0) != 0) {
        Log(progress, "DEV_DisableCheking !");
        return 1;
    }
    const std::string& file = m_fileIdentity.softwareType;
    const std::string& device = m_identity.softwareType;
    if (!file.empty()) {
        if (file == device)
            return 1;
        // In production a device may have no type yet, so a blank or erased one accepts a file
        // that names its own.
        if (production && (device.empty() || IsErased(device)))
            return 1;
    }
    // Two empty names are equal but say nothing, hence the test for an empty one.
    if (!m_fileIdentity.softwareForDevice.empty() && m_fileIdentity.softwareForDevice == m_identity.softwareForDevice)
        return 1;
    if (IsTestGeneration() != 0 || m_serialNumber == kSerialTestDevice || IsSeriesVariant() != 0 ||
        IsAllowedCrossModel(production) != 0)
        return 1;
    if (file == "ZOLT 630" && device == "ZTR 620")
        return 1;
    // Must stand before the comparison of endings, which would accept this pair because both end
    // in "620". It also holds when lenient is set.
    if (file == "ZOLT 620" && device == "ZTR 620")
        return 0;
    if (file == "ZOLT 620" && device == "ZOLT 610")
        return 1;
    // Equal last three characters are taken as the same model number, as in "ZOLT 745" and "ZTR
    // 745". Both types need at least four characters.
    if (file.size() > 3 && device.size() > 3 && file.substr(file.size() - 3) == device.substr(device.size() - 3))
        return 1;
    if (lenient)
        return 1;
    Log(progress, "/   FIRMWARE IS INCOMPATIBLE WITH THE DEVICE !");
    Log(progress, "   file:   " + file + ", " + m_fileIdentity.softwareForDevice);
    Log(progress, "   device: " + device + ", " + m_identity.softwareForDevice);
    return 0;
}
