/*
 * Turns a JSON description of a relay's flash into addressed byte blocks. The parse functions fill
 * the header structs, the byte functions lay those out at fixed offsets over a 0xFF background,
 * and FlashContents places the results with made-up filler for code and data. Values that are
 * missing from the JSON mostly end up as erased flash would read. The offsets here must agree with
 * those that CSimLoader::WouldBoot reads.
 */
#include "device/SimFlashContents.h"

#include <QJsonArray>

namespace sim {
namespace {

// Writes big-endian by going from the last byte back: 0x1234 in 2 bytes puts 0x34 at at + 1, then
// 0x12 at at. Bits above the field's width are dropped, and the field must lie inside the string.
void Put(std::string& bytes, size_t at, uint64_t value, int count)
{
    for (int i = count - 1; i >= 0; --i, value >>= 8)
        bytes[at + static_cast<size_t>(i)] = static_cast<char>(value & 0xFF);
}

// A text field: the text, a zero and zeros to the field's end; an empty text leaves it erased.
void PutText(std::string& bytes, size_t at, size_t size, const std::string& text)
{
    if (text.empty())
        return;
    // The last byte of the field stays zero whatever the text's length, so a 12-byte field keeps
    // at most 11 characters.
    for (size_t i = 0; i < size; ++i)
        bytes[at + i] = i < text.size() && i + 1 < size ? text[i] : '\0';
}

// A missing or non-numeric value becomes 0xFFFFFFFF, the same as an erased field. A double holds
// 32-bit integers exactly, so nothing is lost on the way.
uint32_t Size(const QJsonObject& o, const char* key)
{
    return static_cast<uint32_t>(o.value(key).toDouble(4294967295.0));
}

// Repeatable filler: multiplier 11 and offset 3 give 3, 14, 25 and so on. The mask keeps bytes
// below 0x80, so filler can't be mistaken for erased flash.
std::string Pattern(size_t size, unsigned multiplier, unsigned offset)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * multiplier + offset) & 0x7F);
    return bytes;
}

} // namespace

SimBootHeader ParseBootHeader(const QJsonObject& o)
{
    SimBootHeader h;
    if (o.value("serial").isDouble())
        h.serial = static_cast<uint32_t>(o.value("serial").toDouble());
    // The birth date is taken only with exactly five entries; otherwise it stays unset and its
    // bytes stay 0xFF. The program header's date below is looser: it takes the entries there are
    // and leaves the rest zero.
    if (const QJsonArray birth = o.value("birth").toArray(); birth.size() == 5) {
        std::array<int, 5> b{};
        for (int i = 0; i < 5; ++i)
            b[static_cast<size_t>(i)] = birth[i].toInt();
        h.birth = b;
    }
    h.hwVersion = o.value("hwVersion").toString().toStdString();
    h.bootCode = o.value("bootCode").toString().toStdString();
    h.secondLine = o.value("secondLine").toString().toStdString();
    h.orderCode = o.value("orderCode").toString().toStdString();
    h.deviceId = o.value("deviceId").toString().toStdString();
    h.flashSize = Size(o, "flashSize");
    h.ramSize = Size(o, "ramSize");
    h.e2promCpuSize = Size(o, "e2promCpuSize");
    h.e2promTrafoSize = Size(o, "e2promTrafoSize");
    h.nvramSize = Size(o, "nvramSize");
    return h;
}

SimProgramHeader ParseProgramHeader(const QJsonObject& o)
{
    SimProgramHeader h;
    h.flashUsage = Size(o, "flashUsage");
    h.updateCount = static_cast<uint32_t>(o.value("updateCount").toDouble(65535.0));
    const QJsonArray date = o.value("date").toArray();
    for (int i = 0; i < 5 && i < date.size(); ++i)
        h.date[static_cast<size_t>(i)] = date[i].toInt();
    const QJsonArray version = o.value("version").toArray();
    for (int i = 0; i < 3 && i < version.size(); ++i)
        h.version[static_cast<size_t>(i)] = version[i].toInt();
    h.softwareType = o.value("softwareType").toString().toStdString();
    h.forDevice = o.value("forDevice").toString().toStdString();
    h.crcOfCode = o.value("crc").toString() == QStringLiteral("code");
    return h;
}

std::string BootHeaderBytes(const SimBootHeader& h)
{
    std::string bytes(256, '\xFF');
    Put(bytes, 0, 0x5AA5, 2);       // the boot code's own marker, kept as it is
    Put(bytes, 2, h.serial.value_or(0xFFFFFFFF), 4);
    // The year takes bytes 6 and 7, then month to minute take one byte each at 8 to 11, right up
    // to the hardware version at 12.
    if (h.birth) {
        Put(bytes, 6, static_cast<uint32_t>((*h.birth)[0]), 2);
        for (size_t i = 1; i < 5; ++i)
            bytes[7 + i] = static_cast<char>((*h.birth)[i]);
    }
    PutText(bytes, 12, 12, h.hwVersion);
    PutText(bytes, 24, 32, h.bootCode);
    PutText(bytes, 56, 32, h.secondLine);
    PutText(bytes, 88, 32, h.orderCode);
    Put(bytes, 120, h.flashSize, 4);
    Put(bytes, 124, h.ramSize, 4);
    Put(bytes, 128, h.e2promCpuSize, 4);
    Put(bytes, 132, h.e2promTrafoSize, 4);
    Put(bytes, 136, h.nvramSize, 4);
    Put(bytes, 140, 0x0001, 2);
    PutText(bytes, 142, 16, h.deviceId);
    return bytes;
}

std::string ProgramHeaderBytes(const SimProgramHeader& h)
{
    std::string bytes(128, '\xFF');
    Put(bytes, 2, h.flashUsage, 4);
    // Without a flash usage the header counts as empty: all 128 bytes stay 0xFF and the other
    // fields are ignored.
    if (h.flashUsage == 0xFFFFFFFF)
        return bytes;
    // The place of the code CRC. WouldBoot reads it low byte first, so this fixed value counts
    // there as 0x3412. The crcOfCode flag is not looked at here.
    Put(bytes, 0, 0x1234, 2);
    Put(bytes, 6, h.updateCount, 2);
    Put(bytes, 8, static_cast<uint32_t>(h.date[0]), 2);
    for (size_t i = 1; i < 5; ++i)
        bytes[9 + i] = static_cast<char>(h.date[i]);
    PutText(bytes, 14, 16, h.softwareType);
    PutText(bytes, 30, 40, h.forDevice);
    for (size_t i = 0; i < 3; ++i)
        Put(bytes, 94 + 2 * i, static_cast<uint32_t>(h.version[i]), 2);
    return bytes;
}

std::vector<std::pair<uint32_t, uint32_t>> BootBlockSectors(int generation)
{
    if (generation == 1) {
        std::vector<std::pair<uint32_t, uint32_t>> sectors;
        for (uint32_t i = 0; i < 8; ++i)
            sectors.emplace_back(0x400000 + i * 0x2000, 0x2000);
        return sectors;
    }
    // 16, 8, 8 and 32 KB, together the first 64 KB. Generation 1 above splits its 64 KB into eight
    // equal sectors of 8 KB.
    return {{0x0000, 0x4000}, {0x4000, 0x2000}, {0x6000, 0x2000}, {0x8000, 0x8000}};
}

std::vector<std::pair<uint32_t, std::string>> FlashContents(int generation, const std::optional<SimBootHeader>& boot,
                                                            const std::optional<SimProgramHeader>& program)
{
    std::vector<std::pair<uint32_t, std::string>> contents;
    const std::string header = boot ? BootHeaderBytes(*boot) : std::string();
    const std::string prg = program ? ProgramHeaderBytes(*program) : std::string();
    if (generation == 1) {
        // The Q47 boot sector: the header, the program header behind it, the loader's own code.
        if (boot)
            contents.emplace_back(0x400000, header);
        if (program)
            contents.emplace_back(0x400100, prg);
        // Runs from behind the 128-byte program header to 0x401FFF, the end of the first 8 KB
        // sector.
        if (boot || program)
            contents.emplace_back(0x400180, Pattern(0x2000 - 0x180, 11, 3));
        return contents;
    }
    if (boot) {
        // Ends where the header begins; the two fill the 16 KB sector at 0x0000.
        contents.emplace_back(0x0000, Pattern(0x3F00, 13, 5));  // the boot code
        contents.emplace_back(0x3F00, header);
        contents.emplace_back(0x8000, Pattern(0x8000, 3, 1));   // the database area
    }
    if (program)
        contents.emplace_back(0x10000, prg + Pattern(0x100 - 128, 7, 2));
    return contents;
}

} // namespace sim
