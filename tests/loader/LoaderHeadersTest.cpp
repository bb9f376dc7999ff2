// Boot and program headers against the simulated relays of both generations: read, printed and
// applied to the memory map; created after an update where they are missing, with what the flash
// really took compared; the boot header edited through its dialog and in a batch run, its sector
// rewritten whole and checked, again while it differs.

#include "LoaderRelayFixture.h"

#include "FakeDialogHost.h"
#include "loader/BootHeaderDlg.h"
#include "loader/HeaderLayout.h"

#include "common/DialogHost.h"

#include <QFile>

#include <array>

namespace {


// The lines of a golden log file, without their line ends.
std::vector<std::string> Golden(const char* name)
{
    QFile file(QStringLiteral(ZOLT_TEST_DATA_DIR "/loader/") + name);
    std::vector<std::string> lines;
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (!line.isEmpty())
            lines.push_back(QByteArray(line).replace("\r", "").toStdString());
    }
    return lines;
}

class LoaderHeaders : public LoaderRelayTest {
protected:
    void SetUp() override
    {
        LoaderRelayTest::SetUp();
        IDialogHost::SetCurrent(&dialogs);
    }
    void TearDown() override
    {
        IDialogHost::SetCurrent(nullptr);
        LoaderRelayTest::TearDown();
    }

    // The relay of `fixture` with its loader already running.
    void StartInLoader(const char* fixture)
    {
        Start(fixture, Line::Pty);
        const bool q47 = std::string_view(fixture).find("q47") != std::string_view::npos;
        simLoader->SetMode(q47 ? kModeLoaderQ47Validate : kModeLoaderGen1);
        dlg.ClearLog();
    }
    std::string Flash(uint32_t address, size_t count) const { return simLoader->Peek(address, count); }

    FakeDialogHost dialogs;
};

TEST_F(LoaderHeaders, BothHeadersAreReadPrintedAndAppliedOnBothGenerations)
{
    struct Case {
        const char* fixture;
        const char* golden;
        uint32_t serial;
        uint32_t extFlashEnd;
        uint32_t ramEnd;
        std::array<int32_t, 3> version;
        uint16_t updates;
    };
    const std::vector<Case> cases = {
        {"loader-gen1.json", "headers-gen1.log", 5678, 0x1FFFFF, 0x4FFFFF, {2, 1, 0}, 10012},
        {"loader-q47.json", "headers-q47.log", 4711, 0x7FFFFF, 0x3FFFFF, {6, 2, 1}, 10003},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        CFirmwareLoader fresh;
        fresh.SetWorkFolder(temp.File("work"));
        StartInLoader(c.fixture);
        ASSERT_EQ(fresh.ReadBootHeader(port, &dlg, false), 1);
        bool empty = true;
        ASSERT_EQ(fresh.ReadProgramHeader(port, &dlg, empty, false), 1);
        EXPECT_FALSE(empty);
        const auto log = Log();  // behind the window's date line
        EXPECT_EQ(std::vector<std::string>(log.begin() + 1, log.end()), Golden(c.golden));
        EXPECT_EQ(fresh.SerialNumber(), c.serial);
        EXPECT_EQ(fresh.Map().extFlashEnd, c.extFlashEnd);
        EXPECT_EQ(fresh.Map().ramEnd, c.ramEnd);
        EXPECT_EQ(fresh.Identity().version, c.version);
        EXPECT_EQ(fresh.UpdateCount(), c.updates);
        // The device info file of this serial number holds what the headers said.
        const QByteArray info = Contents(fresh.InfoFilePath());
        EXPECT_TRUE(info.contains("DEV_ROMSize")) << info.toStdString();
        EXPECT_TRUE(fresh.InfoFilePath().endsWith(CFirmwareLoader::InfoFileName(c.serial)));
        port.Close();
    }
}

TEST_F(LoaderHeaders, BootHeaderEdgeCasesOfTheDevice)
{
    struct Case {
        const char* what;
        const char* fixture;
        std::string poke;  // over the order code, when given
        const char* logged;
        bool present;
    };
    const std::vector<Case> cases = {
        {"no FLASH size: the probed 2 MB", "loader-gen1-notext.json", {}, "EFLASH size calculated: 2.0Mbytes", true},
        {"an order code starting 0xFF", "loader-gen1.json", std::string("\xFF\xFF", 2), "  order code: ", false},
        {"an order code", "loader-gen1.json", {}, "  order code: ZOLT210-A1-B2", true},
        {"no serial number", "loader-q47-fresh.json", {}, "DEVICE HAS NO SERIAL NUMBER!", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CFirmwareLoader fresh;
        fresh.SetWorkFolder(temp.File("work"));
        StartInLoader(c.fixture);
        if (!c.poke.empty())
            simLoader->Poke(boot_header::kFirstAddress + boot_header::kOrderCode, c.poke);
        ASSERT_EQ(fresh.ReadBootHeader(port, &dlg, false), 1);
        const auto log = Log();
        const bool found = std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.starts_with(c.logged); });
        EXPECT_EQ(found, c.present) << c.logged;
        port.Close();
    }
}

TEST_F(LoaderHeaders, BootCodeRevisionFromItsText)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"$Revision: 5.7 $", "5.7"},
        {"$Revision: 12.03 $", "12.03"},
        {"$Revision: 5.7 $ built for the line relay", ""},  // 31 characters or more
        {"Q470 loader 2.14", "470 loader 2.14"},
        {"Boot code", ""},
    };
    for (const auto& [text, revision] : cases)
        EXPECT_EQ(CFirmwareLoader::BootCodeRevision(text), revision) << text;
}

TEST_F(LoaderHeaders, HeaderHelpersRefuseRangesOutsideTheBlock)
{
    std::array<uint8_t, 256> h{};
    EXPECT_TRUE(CFirmwareLoader::PutBE(h, 0x0102A3B4, 2, 5));
    EXPECT_EQ(h[2], 0x01);
    EXPECT_EQ(h[5], 0xB4);
    EXPECT_EQ(CFirmwareLoader::GetBE(h, 2, 5), 0x0102A3B4u);
    EXPECT_EQ(CFirmwareLoader::GetBE(h, 2, 6), 0u);       // more than four bytes
    EXPECT_FALSE(CFirmwareLoader::PutBE(h, 1, 254, 257));
    EXPECT_FALSE(CFirmwareLoader::FillFF(h, 250, 7));
    EXPECT_FALSE(CFirmwareLoader::ClearHeaderText(h, 256, 1));
    EXPECT_TRUE(CFirmwareLoader::ClearHeaderText(h, 12, 12));
    EXPECT_EQ(h[12], 0xFF);
    EXPECT_EQ(h[22], 0xFF);
    EXPECT_EQ(h[23], 0x00);
    EXPECT_EQ(CFirmwareLoader::CopyHeaderText(h, 250, 10), "");
    // A text is cut before a character that would not fit whole.
    EXPECT_TRUE(CFirmwareLoader::PutHeaderText(h, 142, 4, "A\xC3\x84\xC3\x84"));
    EXPECT_EQ(CFirmwareLoader::CopyHeaderText(h, 142, 4), "A\xC3\x84");
}

TEST_F(LoaderHeaders, CreatingTheBootHeaderClearsAnOldHwVersionOnItsModes)
{
    struct Case {
        const char* mode;
        const char* hw;
        bool cleared;
    };
    const std::vector<Case> cases = {{"96", "2.1", true}, {"857", "2", true}, {"96", "3.1", false}, {"210", "2.1", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.hw);
        dlg.ClearLog();
        CFirmwareLoader fresh;
        fresh.SetSerialNumber(300);
        fresh.Identity().firmwareMode = c.mode;
        fresh.Identity().hwVersion = c.hw;
        fresh.Identity().birthDate = {2020, 2, 29, 23, 59};
        fresh.Identity().orderCode = "OC-1";
        std::array<uint8_t, 256> h;
        h.fill(0xFF);
        fresh.CreateBootHeader(&dlg, h);
        EXPECT_EQ(Logged("  HW version cleared"), c.cleared);
        const std::vector<uint8_t> start(h.begin(), h.begin() + 12);
        EXPECT_EQ(start, (std::vector<uint8_t>{0xFF, 0xFF, 0, 0, 0x01, 0x2C, 0x07, 0xE4, 2, 29, 23, 59}));
        EXPECT_EQ(h[23], c.cleared ? 0x00 : 0x00);
        EXPECT_EQ(h[12], c.cleared ? 0xFF : static_cast<uint8_t>(c.hw[0]));
        EXPECT_EQ(CFirmwareLoader::CopyHeaderText(h, 88, 32), "OC-1");
    }
}

} // namespace
