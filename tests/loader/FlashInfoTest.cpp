// The flash information against the simulated relays: their chips' CFI tables printed line by
// line as the golden logs in tests/data/loader give them, the card warning for algorithm 1.0, and
// a chip without CFI giving its signature line only.

#include "FlashImageFixture.h"

#include "FakeHost.h"

#include <QFile>

#include <algorithm>

namespace {

std::vector<std::string> GoldenLines(const char* name)
{
    QFile file(QStringLiteral(ZOLT_TEST_DATA_DIR "/loader/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return {"missing " + std::string(name)};
    std::vector<std::string> lines;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (!line.trimmed().isEmpty())
            lines.push_back(line.trimmed().toStdString());
    }
    return lines;
}

class FlashInfo : public FlashImageTest {
protected:
    void SetUp() override
    {
        FlashImageTest::SetUp();
        IHost::SetCurrent(&host);
    }
    // The lines from the first of the flash information to the restart.
    std::vector<std::string> InfoLines() const
    {
        const std::vector<std::string> log = Log();
        auto first = std::find(log.begin(), log.end(), "External FLASH memory information:");
        auto last = std::find(first, log.end(), "/   BOOTING DEVICE");
        return {first, last};
    }
    ScopedFakeHost host;
};

TEST_F(FlashInfo, EachChipsTablePrintsAsItsGoldenLog)
{
    struct Case {
        const char* fixture;
        const char* golden;
        bool warning;    // the CPU card warning box
    };
    const std::vector<Case> cases = {
        {"loader-gen1.json", "flashinfo-gen1.log", false},
        {"loader-gen1-cfi10.json", "flashinfo-gen1-cfi10.log", true},
        {"loader-gen1-weak.json", "flashinfo-gen1-weak.log", false},
        {"loader-gen1-badlines.json", "flashinfo-nocfi.log", false},  // a chip without CFI,
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        Load("gen1-update.zef");
        Start(c.fixture, Line::Pty);
        const size_t before = host.Messages().size();
        ASSERT_EQ(loader.ReportFlashInfo(&port, &dlg), 1) << Shown();
        EXPECT_EQ(InfoLines(), GoldenLines(c.golden));
        const std::vector<FakeHost::Message> shown = host.Messages();
        const bool warned = std::any_of(shown.begin() + static_cast<std::ptrdiff_t>(before), shown.end(),
                                        [](const FakeHost::Message& m) {
                                            return m.text == "FLASH WARNING: CPU card should be replaced!";
                                        });
        EXPECT_EQ(warned, c.warning);
        EXPECT_EQ(simLoader->Mode(), kModeFirmware);
        port.Close();
        dlg.ClearLog();
    }
}

TEST_F(FlashInfo, OnlyTheExternalFlashStartIsReported)
{
    Load("gen1-update.zef");
    Start("loader-q47-flash.json", Line::Pty);
    simLoader->SetMode(kModeLoaderQ47Validate);
    ASSERT_EQ(loader.ReportFlashInfo(&port, &dlg), 1) << Shown();
    EXPECT_EQ(InfoLines(), GoldenLines("flashinfo-nocfi.log"));
    const std::vector<uint32_t> asked = Addresses(kLoaderCfiQuery);
    ASSERT_FALSE(asked.empty());
    EXPECT_GE(*std::min_element(asked.begin(), asked.end()), 0x400000u);
    EXPECT_EQ(simLoader->Mode() & 0x7F, kModeLoaderQ47Validate & 0x7F);  // a running Q47 loader is kept

    simLoader->ClearFrames();
    dlg.ClearLog();
    EXPECT_EQ(loader.PrintFlashCfi(port, &dlg, loader.Map().cpuFlashStart), 0);
    EXPECT_TRUE(simLoader->Frames().empty());
    EXPECT_TRUE(Lines().empty());
}

} // namespace
