#pragma once
// What a relay's flash holds from the start: its boot sector with the boot header, its program
// header, and on the first generation the database area. Built byte by byte from the fixture's
// description, big-endian, unused bytes 0xFF, texts zero-terminated and zero-padded.

#include <QJsonObject>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sim {

struct SimBootHeader {
    std::optional<uint32_t> serial;            // none: FF FF FF FF
    std::optional<std::array<int, 5>> birth;   // year, month, day, hour, minute
    std::string hwVersion, bootCode, secondLine, orderCode, deviceId; // empty: left 0xFF
    uint32_t flashSize = 0xFFFFFFFF;
    uint32_t ramSize = 0xFFFFFFFF;
    uint32_t e2promCpuSize = 0xFFFFFFFF;
    uint32_t e2promTrafoSize = 0xFFFFFFFF;
    uint32_t nvramSize = 0xFFFFFFFF;
};

struct SimProgramHeader {
    uint32_t flashUsage = 0xFFFFFFFF;          // 0xFFFFFFFF: an empty header
    uint32_t updateCount = 0xFFFF;
    std::array<int, 5> date{};
    std::string softwareType, forDevice;
    std::array<int, 3> version{};
    // The CRC of the code the header describes, made from the flash as the relay starts with it,
    // so that it would boot; otherwise a fixed value that covers no code.
    bool crcOfCode = false;
};

SimBootHeader ParseBootHeader(const QJsonObject& o);
SimProgramHeader ParseProgramHeader(const QJsonObject& o);
std::string BootHeaderBytes(const SimBootHeader& header);
std::string ProgramHeaderBytes(const SimProgramHeader& header);
// The boot sector of the generation (2 first, 1 Q47) with the header in its place, the program
// header, and the first generation's database area: (address, bytes).
std::vector<std::pair<uint32_t, std::string>> FlashContents(int generation, const std::optional<SimBootHeader>& boot,
                                                            const std::optional<SimProgramHeader>& program);
// The sectors that erase on their own: the small boot-block sectors of each generation.
std::vector<std::pair<uint32_t, uint32_t>> BootBlockSectors(int generation);

} // namespace sim
