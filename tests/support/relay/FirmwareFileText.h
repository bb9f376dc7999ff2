#pragma once
// Firmware file text made by the rule for tests: S2 records (count, 24-bit address, data,
// checksum the NOT of the byte sum), 32 data bytes a record, runs of 0xFF left out, and code bytes
// that do not repeat within a sector.

#include "loader/HeaderLayout.h"

#include <QByteArray>

#include <array>
#include <map>
#include <cstdint>
#include <cstdio>
#include <string>

// Bytes that do not repeat within a sector and hold no 0xFF pairs.
inline std::string Pattern(size_t size, uint32_t seed)
{
    std::string bytes(size, '\0');
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        bytes[i] = static_cast<char>((x >> 16) % 0xFE);
    }
    return bytes;
}

inline std::string S2Records(uint32_t base, const std::string& image)
{
    std::string out;
    char hex[16];
    for (size_t at = 0; at < image.size(); at += 32) {
        const std::string chunk = image.substr(at, 32);
        if (chunk.find_first_not_of('\xFF') == std::string::npos)
            continue;
        const uint32_t a = base + static_cast<uint32_t>(at);
        unsigned sum = static_cast<unsigned>(chunk.size() + 4) + (a >> 16 & 0xFF) + (a >> 8 & 0xFF) + (a & 0xFF);
        std::snprintf(hex, sizeof hex, "S2%02X%06X", static_cast<unsigned>(chunk.size() + 4), static_cast<unsigned>(a));
        out += hex;
        for (char c : chunk) {
            sum += static_cast<uint8_t>(c);
            std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned>(static_cast<uint8_t>(c)));
            out += hex;
        }
        std::snprintf(hex, sizeof hex, "%02X\r\n", ~sum & 0xFFu);
        out += hex;
    }
    return out;
}

// A firmware file of `base`'s loader section (up to its "-CODE" line), the key lines `keys` and
// `code` by address.
inline QByteArray FirmwareText(QByteArray base, const std::string& keys, const std::map<uint32_t, std::string>& code)
{
    base.truncate(base.indexOf("\n-CODE ") + 1);
    base += QByteArray::fromStdString(keys);
    base += "-CODE \"FLASH TEST\"\r\n";
    for (const auto& [address, bytes] : code)
        base += QByteArray::fromStdString(S2Records(address, bytes));
    base += "S9030000FC\r\n";
    return base;
}

struct FileHeader {
    std::string softwareType;
    std::string forDevice;
    std::array<int, 3> version{};
};

// The 128 bytes of a program header as a firmware file carries it: the CRC, usage and dates are
// made by the loader on the device, the identity texts and the version come from the file.
inline std::string ProgramHeader(const FileHeader& h)
{
    std::string bytes(program_header::kSize, '\xFF');
    const auto text = [&](uint32_t at, uint32_t size, const std::string& s) {
        std::string field = s.substr(0, size - 1);
        field.resize(size, '\0');
        bytes.replace(at, size, field);
    };
    text(program_header::kSoftwareType, 16, h.softwareType);
    text(program_header::kForDevice, 40, h.forDevice);
    for (size_t i = 0; i < 3; ++i) {
        bytes[program_header::kVersionMajor + 2 * i] = static_cast<char>(h.version[i] >> 8);
        bytes[program_header::kVersionMajor + 2 * i + 1] = static_cast<char>(h.version[i] & 0xFF);
    }
    return bytes;
}

