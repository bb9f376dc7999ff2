#pragma once
// The two identity records in a relay's flash, as byte offsets: the 256-byte boot header in the
// boot sector and the program header inside the firmware code. Numbers are big-endian; unused
// bytes read 0xFF.

#include <cstdint>

namespace boot_header {

inline constexpr uint32_t kSize = 256;
inline constexpr uint32_t kSerial = 2;           // 4; 0xFFFFFFFF: none
inline constexpr uint32_t kBirthYear = 6;        // 2
inline constexpr uint32_t kBirthMonth = 8;
inline constexpr uint32_t kBirthDay = 9;
inline constexpr uint32_t kBirthHour = 10;
inline constexpr uint32_t kBirthMinute = 11;
inline constexpr uint32_t kHwVersion = 12;       // 12, zero-terminated
inline constexpr uint32_t kHwVersionSize = 12;
inline constexpr uint32_t kBootCode = 24;        // 32: "$Revision: x $" or "Q470..."
inline constexpr uint32_t kTextSize = 32;
inline constexpr uint32_t kSecondLine = 56;      // 32, kept as read
inline constexpr uint32_t kOrderCode = 88;       // 32
inline constexpr uint32_t kFlashSize = 120;
inline constexpr uint32_t kRamSize = 124;
inline constexpr uint32_t kE2promCpuSize = 128;
inline constexpr uint32_t kE2promTrafoSize = 132;
inline constexpr uint32_t kNvramSize = 136;
inline constexpr uint32_t kDeviceId = 142;       // 16
inline constexpr uint32_t kDeviceIdSize = 16;
inline constexpr uint32_t kUnused = 158;         // to the end: 0xFF whenever the header is rewritten

// Where the header lies in the boot sector of each generation, and the sector's size.
inline constexpr uint32_t kFirstAddress = 0x3F00;
inline constexpr uint32_t kFirstSectorSize = 0x4000;
inline constexpr uint32_t kQ47Address = 0x400000;
inline constexpr uint32_t kQ47SectorSize = 0x2000;

} // namespace boot_header

namespace program_header {

inline constexpr uint32_t kSize = 128;
inline constexpr uint32_t kFirstWritten = 14;    // what the first generation's header holds
inline constexpr uint32_t kCrc = 0;              // 2
inline constexpr uint32_t kFlashUsage = 2;       // 4; 0xFFFFFFFF: empty
inline constexpr uint32_t kUpdateCount = 6;      // 2; 0xFFFF: none
inline constexpr uint32_t kYear = 8;             // 2
inline constexpr uint32_t kMonth = 10;
inline constexpr uint32_t kDay = 11;
inline constexpr uint32_t kHour = 12;
inline constexpr uint32_t kMinute = 13;
inline constexpr uint32_t kSoftwareType = 14;    // 16 (the first 19 bytes are read)
inline constexpr uint32_t kSoftwareTypeRead = 20;
inline constexpr uint32_t kForDevice = 30;       // 40 (the first 39 bytes are read)
inline constexpr uint32_t kForDeviceRead = 40;
inline constexpr uint32_t kVersionMajor = 94;
inline constexpr uint32_t kVersionMinor = 96;
inline constexpr uint32_t kVersionBuild = 98;
inline constexpr uint32_t kDatabaseWriting = 100; // 2; 0 when database writing is disabled
inline constexpr uint32_t kCpuCrc = 102;         // Q47: 2
inline constexpr uint32_t kCpuCodeSize = 104;    // Q47: 4

inline constexpr uint32_t kFirstAddress = 0x10000;
inline constexpr uint32_t kQ47Address = 0x400100;

} // namespace program_header
