#pragma once
// Firmware files made for the flash tests: the first generation's loader section of
// gen1-update.zef and a code section of the test's own bytes, written as S2 records by the rule
// (count, 24-bit address, data, checksum the NOT of the byte sum), 32 data bytes a record, runs of
// 0xFF left out.

#include "FirmwareFileText.h"
#include "LoaderRelayFixture.h"

#include <QFile>

#include <cstdio>
#include <map>
#include <string>

using Segments = std::map<uint32_t, std::string>;

class FlashImageTest : public LoaderRelayTest {
protected:
    // A firmware file of the loader section, the key lines `keys` and `code`, loaded.
    void LoadImage(const Segments& code, const char* name = "flash.zef", const std::string& keys = {})
    {
        QFile update(QStringLiteral(ZOLT_TEST_DATA_DIR "/loader/gen1-update.zef"));
        ASSERT_TRUE(update.open(QIODevice::ReadOnly));
        const QByteArray text = FirmwareText(update.readAll(), keys, code);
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
