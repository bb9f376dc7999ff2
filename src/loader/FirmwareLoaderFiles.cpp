// CFirmwareLoader: the device flash file system. Above the firmware code, objects start at 64 KB
// boundaries with a header that tells their kind, name and size; fonts may follow a file or a
// font directly. There is no directory: every scan reads the sector starts.

#include "loader/FirmwareLoader.h"

#include "common/FormatText.h"
#include "loader/FileNamePart.h"
#include "loader/FlashObjectKind.h"
#include "loader/LoaderLog.h"
#include "platform/ProgramFiles.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <array>
#include <cstring>

using loader_log::Cancelled;
using loader_log::Hex;
using loader_log::Log;
using loader_log::LogError;

namespace {

// Finds, removes, copies and writes objects in the device flash by reading headers at 64 KB steps.
// ClassifyFlashSector serves the search for free space, while the info readers drive removal and
// copying and share one contract: 1 for an object found, 0 for something else, -1 for a failed
// read. BuildFlashObject prepares a PC file and WriteFlashFile places it. The same size limits
// apply to building and finding fonts and files, so an object that is written can be recognised
// later. PlacementAreaStart gives the lower bound that keeps the work out of the firmware code.
constexpr uint32_t k4K = 0x1000;
constexpr uint32_t k64K = 0x10000;
constexpr uint32_t kMB = 0x100000;
constexpr uint32_t kSearchedFlash = 7 * kMB;
// An offset from the start of the external flash, not an absolute address.
constexpr uint32_t kLowestPlacement = 0xF0000;
constexpr uint32_t kHeadSize = 256;
constexpr uint32_t kProbeSize = 100;
constexpr uint32_t kSizeAt = 8;
constexpr uint32_t kFileNameAt = 12;
constexpr uint32_t kFileHeaderSize = 268;
// 268 less 12 leaves 256 bytes for the name.
constexpr uint32_t kFileNameSize = kFileHeaderSize - kFileNameAt;
constexpr uint32_t kFontNameAt = 16;
constexpr uint32_t kNameRead = 20;
constexpr uint32_t kMinObjectSize = 512;
constexpr uint32_t kMaxObjectSize = 0xF0000;
constexpr uint32_t kMaxPacketSize = 0x150000;
constexpr std::string_view kFontMagic = "RIVIZIVI";
constexpr std::string_view kFileMagic = "ZOLTFILE";
constexpr std::string_view kFontExtension = ".zff";

// The fields a language packet's header is recognised by.
enum PacketField : uint32_t {
    // The values are byte offsets into the header, with the field width noted beside some of them.
    // Fields of several bytes hold the high byte first.
    kPacketSize = 2,     // 4
    kPacketYear = 8,     // 2
    kPacketMonth = 10,
    kPacketDay = 11,
    kPacketMark = 98,
    kPacketNameAt = 104, // 4
    kPacketNamesAt = 108,
    kPacketTableAt = 112,
};

bool Within(uint32_t value, uint32_t low, uint32_t high)
{
    return value >= low && value <= high;
}

// Erased flash reads as 0xFF, so this is the test for unused bytes.
bool AllFF(std::span<const uint8_t> bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0xFF; });
}

bool StartsWith(std::span<const uint8_t> bytes, std::string_view magic)
{
    return bytes.size() >= magic.size() && std::memcmp(bytes.data(), magic.data(), magic.size()) == 0;
}

uint32_t Field(std::span<const uint8_t> header, uint32_t at)
{
    // The last index is inclusive, so four bytes are read and the header must reach at least to at
    // + 3.
    return CFirmwareLoader::GetBE(header, at, at + 3);
}

// The tests on a language packet's own header; its name is read separately.
bool PacketHeaderShape(std::span<const uint8_t> h)
{
    // A packet has no magic text, so it is recognised by plausible values alone. Year bytes 07 D4
    // give 2004 and pass; an erased header gives 65535 and fails. The lower limits on the offsets
    // keep the name outside the 256 header bytes.
    const uint32_t nameAt = Field(h, kPacketNameAt);
    const uint32_t namesAt = Field(h, kPacketNamesAt);
    const uint32_t year = CFirmwareLoader::GetBE(h, kPacketYear, kPacketYear + 1);
    return Within(nameAt, 256, 4095) && Within(namesAt, 256, 4095) && nameAt < namesAt &&
           Within(Field(h, kPacketTableAt), 256, 0x14FFFF) && Within(h[kPacketMark], 1, 20) && h[kPacketDay] <= 33 &&
           Within(h[kPacketMonth], 1, 12) && Within(year, 2004, 2200);
}

bool PacketNameFits(std::span<const uint8_t> header, std::span<const uint8_t> name)
{
    const auto end = std::find(name.begin(), name.end(), uint8_t{0});
    const auto length = static_cast<uint32_t>(end - name.begin());
    // The name and its closing zero must fit before the next table: with offsets 256 and 272 a
    // name of 15 characters passes and one of 16 does not. PacketHeaderShape must have passed
    // first, since it ensures that the subtraction cannot wrap.
    return length < Field(header, kPacketNamesAt) - Field(header, kPacketNameAt);
}

// The name a copy is saved under: one file-name part, made up when nothing of it is left.
QString CopyName(std::string_view name, uint32_t address)
{
    QString part = FileNamePart(name, false);
    // A single or double dot would name a folder, so it is replaced like an empty name; address
    // 0x1F0000 gives object-1F0000.
    if (part.isEmpty() || part == u"." || part == u"..")
        part = QString::asprintf("object-%06lX", Hex(address));
    return part;
}

} // namespace

uint32_t CFirmwareLoader::PlacementAreaStart() const
{
    // Computed in 64 bits so that the sums cannot wrap near the top of the address range.
    uint64_t start = uint64_t{m_map.extFlashStart} + kLowestPlacement;
    // Objects never lie in the firmware code, which the program header tells the size of.
    if (m_programFlashUsage != kSizeUnknown) {
        const uint64_t codeEnd = uint64_t{m_map.extFlashStart} + m_programFlashUsage;
        // Rounded up to the next 64 KB boundary: with flash at 0 and 0x123456 bytes of code the
        // area starts at 0x130000. Code of 0x80000 bytes leaves the start at 0xF0000.
        start = std::max(start, (codeEnd + k64K - 1) & ~uint64_t{k64K - 1});
    }
    // A start beyond the flash is cut to one past its last byte, which leaves the scans nothing to
    // read.
    return static_cast<uint32_t>(std::min<uint64_t>(start, uint64_t{m_map.extFlashEnd} + 1));
}

int CFirmwareLoader::ClassifyFlashSector(CComPort& port, CProgressLogDlg* progress, uint32_t address)
{
    std::array<uint8_t, kHeadSize> head{};
    if (ReadMemory(port, progress, head.data(), kHeadSize, address) == 0)
        return kFlashReadFailed;
    std::array<uint8_t, kProbeSize> probe{};
    // An empty head does not prove an empty sector, so the first 100 bytes of every further 4 KB
    // step are sampled too: for 0x200000 that is 0x201000 up to 0x20F000.
    if (AllFF(head)) {
        const uint64_t next = (uint64_t{address} & ~uint64_t{k64K - 1}) + k64K;
        for (uint64_t at = uint64_t{address} + k4K; at < next; at += k4K) {
            if (ReadMemory(port, progress, probe.data(), kProbeSize, static_cast<uint32_t>(at)) == 0)
                return kFlashReadFailed;
            if (!AllFF(probe))
                return kFlashUsed;
        }
        return kFlashErased;
    }
    if (StartsWith(head, kFontMagic))
        return kFlashFont;
    if (StartsWith(head, kFileMagic))
        return kFlashFile;
    // Unknown content counts as used, so the search for free space does not hand it out.
    if (!PacketHeaderShape(head))
        return kFlashUsed;
    if (ReadMemory(port, progress, probe.data(), kProbeSize, address + Field(head, kPacketNameAt)) == 0)
        return kFlashReadFailed;
    return PacketNameFits(head, probe) ? kFlashLanguagePacket : kFlashUsed;
}

uint32_t CFirmwareLoader::FindFreeFlashSpace(CComPort& port, CProgressLogDlg* progress, uint32_t bytes)
{
    // At most the first 7 MB are searched, and a flash below 1 MB yields no space at all.
    const uint32_t searched = std::min(m_map.extFlashSize, kSearchedFlash);
    if (searched < kMB)
        return 0;
    // The search runs from the top down to here and returns the lowest sector of the first run
    // that is long enough. For 0x25800 bytes in a flash at 0 that is erased at the top, it joins
    // 0x6F0000, 0x6E0000 and 0x6D0000 and returns the last.
    const uint64_t lowest = PlacementAreaStart();
    uint32_t run = 0;
    for (uint64_t at = uint64_t{m_map.extFlashStart} + searched - k64K; at >= lowest; at -= k64K) {
        if (Cancelled(progress))
            return 0;
        const int kind = ClassifyFlashSector(port, progress, static_cast<uint32_t>(at));
        // Zero stands for a failed read and a cancelled search as well as for a full flash.
        if (kind == kFlashReadFailed)
            return 0;
        if (kind != kFlashErased) {
            // The space must be contiguous, so a used sector starts the count again.
            run = 0;
            continue;
        }
        run += k64K;
        if (run >= bytes)
            return static_cast<uint32_t>(at);
    }
    return 0;
}

int CFirmwareLoader::ReadLanguagePacketInfo(CComPort& port, CProgressLogDlg* progress, uint32_t address,
                                            uint32_t& size, std::string& name)
{
    std::array<uint8_t, kHeadSize> head{};
    if (ReadMemory(port, progress, head.data(), kHeadSize, address) == 0)
        return -1;
    if (!PacketHeaderShape(head))
        return 0;
    std::array<uint8_t, kProbeSize> probe{};
    if (ReadMemory(port, progress, probe.data(), kProbeSize, address + Field(head, kPacketNameAt)) == 0)
        return -1;
    // The size is stored before it is checked, so the caller may use it only when the result is 1.
    size = Field(head, kPacketSize);
    if (!PacketNameFits(head, probe) || !Within(size, kMinObjectSize, kMaxPacketSize))
        return 0;
    name = CopyHeaderText(probe, 0, kNameRead);
    return 1;
}

namespace {

// A font or file header: its magic, the size at byte 8 and the name.
struct MagicHeader {
    // The one description lets ReadMagicObject serve both kinds, which differ only in the magic
    // text and in the place and length of the name.
    std::string_view magic;
    uint32_t nameAt;
    uint32_t nameSize;
};
constexpr MagicHeader kFontHeader{kFontMagic, kFontNameAt, kNameRead};
constexpr MagicHeader kFileHeader{kFileMagic, kFileNameAt, kFileNameSize};

int ReadMagicObject(CFirmwareLoader& loader, CComPort& port, CProgressLogDlg* progress, uint32_t address,
                           const MagicHeader& shape, uint32_t& size, std::string& name)
{
    // Reads just up to the end of the name: 36 bytes for a font, 268 for a file.
    std::vector<uint8_t> head(shape.nameAt + shape.nameSize);
    if (loader.ReadMemory(port, progress, head.data(), static_cast<uint32_t>(head.size()), address) == 0)
        return -1;
    if (!StartsWith(head, shape.magic))
        return 0;
    size = Field(head, kSizeAt);
    // The lower limit also guarantees that scans which step by this size move forward, even over a
    // damaged header.
    if (!Within(size, kMinObjectSize, kMaxObjectSize))
        return 0;
    name = CFirmwareLoader::CopyHeaderText(head, shape.nameAt, shape.nameSize);
    return 1;
}

} // namespace

int CFirmwareLoader::ReadFontInfo(CComPort& port, CProgressLogDlg* progress, uint32_t address, uint32_t& size,
                                  std::string& name)
{
    return ReadMagicObject(*this, port, progress, address, kFontHeader, size, name);
}

int CFirmwareLoader::ReadFileInfo(CComPort& port, CProgressLogDlg* progress, uint32_t address, uint32_t& size,
                                  std::string& name)
{
    return ReadMagicObject(*this, port, progress, address, kFileHeader, size, name);
}

void CFirmwareLoader::LogRemoving(CProgressLogDlg* progress, std::string_view name, uint32_t address, uint32_t size)
{
    // Tenths of a kilobyte, rounded up.
    uint64_t tenths = uint64_t{size} * 10 / 1024;
    // Size times 10 divides evenly by 1024 only for multiples of 512, so other sizes have lost a
    // fraction. 1000 bytes give 9, then 10, shown as 1.0; 1536 bytes give exactly 1.5.
    if (size % 512 != 0)
        ++tenths;
    Log(progress, FormatText("REMOVING \"%s\" AT 0x%lX (%d.%d kbytes)", std::string(name).c_str(), Hex(address),
                             static_cast<int>(tenths / 10), static_cast<int>(tenths % 10)));
}

// The reader decides which kind is removed; with chained set, the fonts lying directly behind an
// object go with it. Returns 0 on a cancel, a failed read or a failed erase, with earlier objects
// already gone.
int CFirmwareLoader::RemoveObjects(CComPort& port, CProgressLogDlg* progress, uint32_t from, ObjectInfoReader reader,
                                   bool chained)
{
    if (from < m_map.extFlashStart)
        return 1;
    const uint64_t flashEnd = uint64_t{m_map.extFlashEnd} + 1;
    // Rounded down to 4 KB only. The scan then steps by 64 KB from there, so the start should
    // itself be a 64 KB boundary to meet the object headers.
    uint64_t address = from & ~(k4K - 1);
    while (address < flashEnd) {
        if (Cancelled(progress))
            return 0;
        uint32_t size = 0;
        std::string name;
        const int found = (this->*reader)(port, progress, static_cast<uint32_t>(address), size, name);
        if (found < 0)
            return 0;
        if (found == 0) {
            address += k64K;
            continue;
        }
        LogRemoving(progress, name, static_cast<uint32_t>(address), size);
        uint64_t end = address + size;
        // The whole chain is measured before anything is erased, since erasing the first sectors
        // could destroy the headers that lead on. A file of 0x18000 bytes at 0x200000 and a font
        // of 0x9000 behind it end at 0x221000.
        while (chained && end < flashEnd) {
            const int font = ReadFontInfo(port, progress, static_cast<uint32_t>(end), size, name);
            if (font < 0)
                return 0;
            if (font == 0)
                break;
            LogRemoving(progress, name, static_cast<uint32_t>(end), size);
            end += size;
        }
        // A size field may point past the flash, so the erasing is cut off at its end.
        end = std::min(end, flashEnd);
        // This moves the scan's own address, so the search resumes behind the erased sectors. An
        // end of 0x221000 erases 0x200000, 0x210000 and 0x220000 and goes on at 0x230000.
        for (; address < end; address += k64K) {
            if (EraseSector(port, progress, static_cast<uint32_t>(address)) == 0)
                return 0;
        }
    }
    return 1;
}

int CFirmwareLoader::RemoveLanguagePackets(CComPort& port, CProgressLogDlg* progress, uint32_t from)
{
    // Not chained: only the packet's own sectors are erased.
    return RemoveObjects(port, progress, from, &CFirmwareLoader::ReadLanguagePacketInfo, false);
}

int CFirmwareLoader::RemoveFonts(CComPort& port, CProgressLogDlg* progress, uint32_t from)
{
    return RemoveObjects(port, progress, from, &CFirmwareLoader::ReadFontInfo, true);
}

int CFirmwareLoader::RemoveOtherFiles(CComPort& port, CProgressLogDlg* progress, uint32_t from)
{
    return RemoveObjects(port, progress, from, &CFirmwareLoader::ReadFileInfo, true);
}

QString CFirmwareLoader::FetchedFilesFolder() const
{
    QString device = FileNamePart(m_identity.deviceType, false);
    // A device type that leaves no usable folder name is replaced, so serial number 123 then gives
    // Relay-123.
    if (device.isEmpty() || device == u"." || device == u"..")
        device = QStringLiteral("Relay");
    device += QString::asprintf("-%d", static_cast<int>(m_serialNumber));
    return platform::CProgramFiles::UserDataFolder() + QStringLiteral("/Relays/") + device;
}

int CFirmwareLoader::SaveFetchedFile(CComPort& port, CProgressLogDlg* progress, uint32_t address)
{
    std::array<uint8_t, kFileHeaderSize> head{};
    if (ReadMemory(port, progress, head.data(), kFileHeaderSize, address) == 0)
        return 0;
    const bool font = StartsWith(head, kFontMagic);
    if (!font && !StartsWith(head, kFileMagic))
        return 0;
    const uint32_t size = Field(head, kSizeAt);
    // Checked before the subtraction below: 512 is more than the 268 header bytes, so the content
    // length cannot wrap.
    if (!Within(size, kMinObjectSize, kMaxObjectSize))
        return 0;
    // A font is kept whole, with its own header, so that it can be sent again as it came.
    const uint32_t skip = font ? 0 : kFileHeaderSize;
    // For a file only the content is kept: an object of 1000 bytes gives a copy of 732.
    std::vector<uint8_t> content(size - skip);
    if (ReadMemory(port, progress, content.data(), static_cast<uint32_t>(content.size()), address + skip) == 0)
        return 0;
    const QString folder = FetchedFilesFolder();
    // This also succeeds when the folder already exists, so repeated copies go to the same place.
    if (!QDir().mkpath(folder)) {
        LogError(progress, "COULD NOT CREATE " + folder.toStdString());
        return 0;
    }
    std::string name = font ? CopyHeaderText(head, kFontNameAt, kNameRead)
                            : CopyHeaderText(head, kFileNameAt, kFileNameSize);
    QString fileName = CopyName(name, address);
    // The extension is added only when it is missing, in either case of letters, so a font is not
    // given it twice.
    if (font && !fileName.endsWith(QString::fromLatin1(kFontExtension.data(), kFontExtension.size()), Qt::CaseInsensitive))
        fileName += QString::fromLatin1(kFontExtension.data(), kFontExtension.size());
    // A name that cannot be joined to the folder gives an empty path, which the test below reports
    // as a failed write.
    const QString path = platform::SafeJoin(folder, fileName).value_or(QString());
    Log(progress, path.toStdString());
    QFile out(path);
    if (path.isEmpty() || !out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        out.write(reinterpret_cast<const char*>(content.data()), static_cast<qint64>(content.size())) !=
            static_cast<qint64>(content.size())) {
        LogError(progress, "COULD NOT WRITE " + path.toStdString());
        return 0;
    }
    return 1;
}

int CFirmwareLoader::FetchFlashFiles(CComPort& port, CProgressLogDlg* progress, uint32_t from)
{
    const uint64_t flashEnd = uint64_t{m_map.extFlashEnd} + 1;
    int result = 1;
    // Only files are looked for at the sector starts; fonts are copied when they follow a file in
    // its chain.
    for (uint64_t address = from; address < flashEnd; address += k64K) {
        if (Cancelled(progress))
            return 0;
        uint32_t size = 0;
        std::string name;
        const int found = ReadFileInfo(port, progress, static_cast<uint32_t>(address), size, name);
        if (found < 0)
            return 0;
        if (found == 0)
            continue;
        // A copy that fails is remembered in the result but does not stop the others, whereas a
        // failed header read ends the scan.
        if (SaveFetchedFile(port, progress, static_cast<uint32_t>(address)) == 0)
            result = 0;
        // The step uses the size that ReadFontInfo has just replaced: the first one skips the
        // file, each later one the font before it.
        for (uint64_t next = address + size; next < flashEnd; next += size) {
            const int font = ReadFontInfo(port, progress, static_cast<uint32_t>(next), size, name);
            if (font < 0)
                return 0;
            if (font == 0)
                break;
            if (SaveFetchedFile(port, progress, static_cast<uint32_t>(next)) == 0)
                result = 0;
        }
    }
    return result;
}

std::optional<std::vector<uint8_t>> CFirmwareLoader::BuildFlashObject(CProgressLogDlg* progress, const QString& path,
                                                                      bool fileFlag, std::string* objectName)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        LogError(progress, "COULD NOT OPEN " + path.toStdString());
        return std::nullopt;
    }
    // A font file already carries its own header, so only other files get one added.
    const uint64_t header = fileFlag ? kFileHeaderSize : 0;
    // The limits apply to the size with the header: the smallest file accepted has 244 bytes, as
    // 244 and 268 make 512.
    const uint64_t size = static_cast<uint64_t>(file.size()) + header;
    // The relay's file system finds an object again only within these sizes.
    if (size < kMinObjectSize || size > kMaxObjectSize) {
        LogError(progress, FormatText("%s OF %ld BYTES NOT SENT: THE RELAY TAKES %ld TO %ld BYTES",
                                      fileFlag ? "FILE" : "FONT", static_cast<long>(size),
                                      static_cast<long>(kMinObjectSize), static_cast<long>(kMaxObjectSize)));
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    // Catches a short read, or a file whose length changed after its size was taken.
    if (static_cast<uint64_t>(bytes.size()) + header != size) {
        LogError(progress, "COULD NOT READ " + path.toStdString());
        return std::nullopt;
    }
    // The header starts as zeros, so bytes that are not set below stay zero.
    std::vector<uint8_t> object(header, 0);
    object.insert(object.end(), bytes.begin(), bytes.end());
    if (!fileFlag) {
        if (!StartsWith(object, kFontMagic)) {
            LogError(progress, "NOT A FONT FILE: " + path.toStdString());
            return std::nullopt;
        }
        return object;
    }
    // The name is the part after the last drive, Windows or POSIX separator.
    const qsizetype cut = std::max({path.lastIndexOf(u':'), path.lastIndexOf(u'\\'), path.lastIndexOf(u'/')});
    // Without a separator the search gives -1 and the whole path is the name.
    const std::string name = path.mid(cut + 1).toStdString();
    std::memcpy(object.data(), kFileMagic.data(), kFileMagic.size());
    // The stored size includes the header, high byte first: 1000 bytes of content give 1268,
    // written as 00 00 04 F4.
    PutBE(object, static_cast<uint32_t>(size), kSizeAt, kSizeAt + 3);
    PutHeaderText(object, kFileNameAt, kFileNameSize, name);
    // Read back from the header so that the caller sees the name as it was stored. For a font it
    // is not set.
    if (objectName != nullptr)
        *objectName = CopyHeaderText(object, kFileNameAt, kFileNameSize);
    return object;
}

int CFirmwareLoader::WriteFlashFile(CComPort& port, CProgressLogDlg* progress, const QString& path, uint32_t address,
                                    bool fileFlag)
{
    Log(progress, path.toStdString());
    std::string name;
    const std::optional<std::vector<uint8_t>> object = BuildFlashObject(progress, path, fileFlag, &name);
    if (!object)
        return 0;
    if (fileFlag)
        Log(progress, name);
    // Address 0 asks for a search; another address is used as given, without checking what lies
    // there.
    if (address == 0)
        address = FindFreeFlashSpace(port, progress, static_cast<uint32_t>(object->size()));
    if (address == 0) {
        LogError(progress, "FLASH FULL");
        return 0;
    }
    return WriteFlashObjectCompressed(port, progress, address, *object);
}
