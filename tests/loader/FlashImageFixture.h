#pragma once
// Firmware files made for the flash tests: the first generation's loader section of
// gen1-update.zef and a code section of the test's own bytes, written as S2 records by the rule
// (count, 24-bit address, data, checksum the NOT of the byte sum), 32 data bytes a record, runs of
// 0xFF left out.

#include "LoaderRelayFixture.h"

#include <QFile>

#include <cstdio>
#include <map>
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

using Segments = std::map<uint32_t, std::string>;

class FlashImageTest : public LoaderRelayTest {
protected:
    // A firmware file of the loader section, the key lines `keys` and `code`, loaded.
    void LoadImage(const Segments& code, const char* name = "flash.zef", const std::string& keys = {})
    {
        QFile update(QStringLiteral(ZOLT_TEST_DATA_DIR "/loader/gen1-update.zef"));
        ASSERT_TRUE(update.open(QIODevice::ReadOnly));
        QByteArray text = update.readAll();
        text.truncate(text.indexOf("\n-CODE ") + 1);
        text += QByteArray::fromStdString(keys);
        text += "-CODE \"FLASH TEST\"\r\n";
        for (const auto& [address, bytes] : code)
            text += QByteArray::fromStdString(S2Records(address, bytes));
        text += "S9030000FC\r\n";
        const QString path = temp.File(name);
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(text);
        out.close();
        ASSERT_EQ(loader.LoadFirmwareFile(path), 1) << loader.LoadError();
    }

    // The relay of `fixture` with its loader running and its boot header read into the map.
    void StartInLoader(const char* fixture, bool q47)
    {
        Start(fixture, Line::Pty);
        simLoader->SetMode(q47 ? kModeLoaderQ47Validate : kModeLoaderGen1);
        ASSERT_EQ(loader.ReadBootHeader(port, &dlg, false), 1);
        bool empty = false;
        ASSERT_EQ(loader.ReadProgramHeader(port, &dlg, empty, false), 1);
        dlg.ClearLog();
        simLoader->ClearFrames();
    }

    // The window's lines behind its date line.
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines = Log();
        if (!lines.empty())
            lines.erase(lines.begin());
        return lines;
    }
    // The window's lines for a failure message.
    std::string Shown() const
    {
        std::string text;
        for (const std::string& line : Log())
            text += line + "\n";
        return text;
    }
    std::string Flash(uint32_t address, size_t count) const { return simLoader->Peek(address, count); }
    // The addresses of the frames of `command`.
    std::vector<uint32_t> Addresses(uint8_t command) const
    {
        std::vector<uint32_t> out;
        for (const std::string& f : simLoader->FramesOf(command)) {
            uint32_t a = 0;
            for (size_t i = 2; i < 6 && i < f.size(); ++i)
                a = a << 8 | static_cast<uint8_t>(f[i]);
            out.push_back(a);
        }
        return out;
    }
};
