#pragma once
// The binary loader protocol: frames of a length byte N (the bytes before the checksum, itself
// included), a command byte, a big-endian payload and a checksum that is the bitwise NOT of the
// 8-bit sum of those N bytes. A frame with N = 1 is two bytes, [1][code], without checksum: a
// short command or a status reply, status 0 meaning success.

#include <cstdint>

// Command bytes, as sent and as echoed in replies.
enum LoaderCommand : uint8_t {
    kLoaderModeQuery = 0x0D,     // [1][0x0D] -> [1][LoaderMode]
    kLoaderReadMemory = 0x11,    // [7][cmd][address][count] -> [count+6][cmd][address][data][chk]
    kLoaderCfiQuery = 0x53,      // [7][cmd][address][count] -> [2*count+2][cmd][words][chk]
    kLoaderFlashId = 0x55,       // [6][cmd][address] -> [6][cmd][manufacturer 2][type 2][x]
    kLoaderWriteMemory = 0xAD,   // [len+6][cmd][address][data] -> status
    kLoaderLeave = 0xB0,         // [1][cmd] -> status
    kLoaderCrc = 0xCC,           // [10][cmd][start][length] -> [4][cmd][crc high][crc low][chk]
    kLoaderStartProgram = 0xCE,  // [6][cmd][address], no reply
    kLoaderEraseSector = 0xEE,   // [6][cmd][address] -> status
    kLoaderAllocBuffer = 0xF1,   // [6][cmd][size] -> [6][0xF2][address][chk]
    kLoaderBufferAddress = 0xF2, // the reply to 0xF1
    kLoaderBurnBuffer = 0xF3,    // [6][cmd][flash address] -> status, or '*' and a bit-rate line
    kLoaderUnpackBuffer = 0xF4,  // [6][cmd][RAM address] -> status
    kLoaderSetBitRate = 0xF5,    // [6][cmd][bit rate], no reply
    kLoaderValidate = 0xF7,      // [6][cmd][address] -> status
    kLoaderUpdateSafe = 0xFA,    // [1][cmd] -> status
};

// Status codes other than 0 of a device that refused a command.
enum LoaderError : uint8_t {
    kLoaderErrorFlashType = 0x88,
    kLoaderErrorUnknownCommand = 0x8E,
    kLoaderErrorFlashTimeout = 0x91,
    kLoaderErrorNotErased = 0x92,
    kLoaderErrorOddAddress = 0x93,
    kLoaderErrorIllegalAddress = 0xAA,
    kLoaderErrorNotAllowed = 0xAC,
    kLoaderErrorIllegalAddress2 = 0xCC,
    kLoaderErrorCrc = 0xCE,
    kLoaderErrorMoreThanOne = 0xDD,
    kLoaderErrorCommand = 0xFF,
};

// The running mode in the answer [1][m] to the mode query.
enum LoaderMode : uint8_t {
    kModeFirmware = 0x0D,
    kModeBootCode = 0x11,
    kModeLoaderGen1 = 0x22,
    kModeLoaderQ47 = 0x44,
    kModeLoaderQ47Validate = 0x55,   // the Q47 loader that knows the validate command
    kModeBusyFlag = 0x80,            // a Q47 loader still writing flash
};

enum DeviceGeneration : int {
    kGenerationUnknown = 0,
    kGenerationQ47 = 1,    // internal CPU flash, external flash at 0x400000, built-in loader
    kGenerationFirst = 2,  // external flash at 0, loader sent to RAM by the program
};

// ReadStatus results that are not device status bytes.
inline constexpr uint32_t kStatusNoReply = 0x10000001;
inline constexpr uint32_t kStatusNotStatus = 0x10000002;

// What entering the loader did with the device's database.
enum DbStorageState : int {
    kDbStorageFailed = 0,
    kDbStorageFlash = 1,  // the device keeps it in flash
    kDbStorageFile = 2,   // its text was received into a file or buffer, or such a file exists
    kDbStorageNone = 3,   // a fresh device: nothing to keep
};
