// Boot and program headers against the simulated relays of both generations: read, printed and
// applied to the memory map; created after an update where they are missing, with what the flash
// really took compared; the boot header edited through its dialog and in a batch run, its sector
// rewritten whole and checked, again while it differs.

#include "LoaderRelayFixture.h"

#include "FakeDialogHost.h"
#include "loader/BootHeaderDlg.h"
#include "loader/Crc16.h"
#include "loader/HeaderLayout.h"

#include "common/DialogHost.h"

#include <QFile>

#include <array>

namespace {


// The lines of a golden log file, without their line ends.
std::vector<std::string> Golden(const char* name)
{
    // A file that cannot be opened gives an empty list, so the comparison with the log fails
    // instead of passing unnoticed.
    QFile file(QStringLiteral(ZOLT_TEST_DATA_DIR "/loader/") + name);
    std::vector<std::string> lines;
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    // Splitting at the line feed leaves a carriage return on each piece and an empty piece after
    // the last line. The empty ones are dropped before the carriage return is removed, so a blank
    // line that ends in CR LF is kept as an empty string.
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (!line.isEmpty())
            lines.push_back(QByteArray(line).replace("\r", "").toStdString());
    }
    return lines;
}

// Runs with a fake dialog host, so a test can act as the user of the boot header dialog, and
// starts the relay with its loader already running instead of going through StartUpdate.
class LoaderHeaders : public LoaderRelayTest {
protected:
    void SetUp() override
    {
        // The base goes first, so that dialogs is the current host when the test begins, whatever
        // the base has set up.
        LoaderRelayTest::SetUp();
        IDialogHost::SetCurrent(&dialogs);
    }
    void TearDown() override
    {
        // The current host is a plain pointer to the member dialogs, so it is cleared before the
        // fixture object goes away.
        IDialogHost::SetCurrent(nullptr);
        LoaderRelayTest::TearDown();
    }

    // The relay of `fixture` with its loader already running.
    void StartInLoader(const char* fixture)
    {
        Start(fixture, Line::Pty);
        // The generation is read from the fixture's file name, so a new Q47 fixture must have
        // "q47" in its name to get the right mode.
        const bool q47 = std::string_view(fixture).find("q47") != std::string_view::npos;
        simLoader->SetMode(q47 ? kModeLoaderQ47Validate : kModeLoaderGen1);
        // Only what the test itself causes may be in the log, as one test compares it line by line
        // with a golden file.
        dlg.ClearLog();
    }
    // Reads the simulated memory directly and not through the loader's protocol, so a check does
    // not rely on the code it tests.
    std::string Flash(uint32_t address, size_t count) const { return simLoader->Peek(address, count); }
    // The first generation's header vouches only for code that the device holds as the file does.
    void HoldFileCode(const CFirmwareLoader& from)
    {
        // 0x700 bytes, from 0x10100 to 0x107FF. They start as 0xFF, so any gap in the file's data
        // looks like erased flash.
        std::vector<uint8_t> code(0x10800 - 0x10100, 0xFF);
        ASSERT_EQ(from.ReadImage(*from.File().CodeSection(), code, 0x10100), 1);
        simLoader->Poke(0x10100, std::string(code.begin(), code.end()));
    }

    // The fake host for the time between SetUp and TearDown. A dialog the test expects has to be
    // announced here before the call that opens it.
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
    // The flash ends follow from start and size: 2 MB from 0 ends at 0x1FFFFF, and 4 MB from
    // 0x400000 ends at 0x7FFFFF.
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
        // Starts as true, so the check below fails if the call never sets it.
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
        // The file is named by the serial number from the boot header, so each device gets an info
        // file of its own.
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
    // Two bytes of 0xFF over the order code make it look erased, and then the whole line must be
    // missing from the log, not just its value. The third case, the same fixture untouched, shows
    // that the line is otherwise printed.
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
        // Compares only the start of a line. The case that expects no order code needs this, as it
        // has to rule out a line with any code behind the label.
        const bool found = std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.starts_with(c.logged); });
        EXPECT_EQ(found, c.present) << c.logged;
        port.Close();
    }
}

TEST_F(LoaderHeaders, BootCodeRevisionFromItsText)
{
    // Two forms are understood. Between "$Revision: " and " $" the number is taken alone, and of a
    // text starting with Q only that first letter is dropped. Text in neither form gives an empty
    // revision.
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
    // PutBE and GetBE take the first and the last byte, both included, so 2 to 5 is four bytes
    // with the high byte first. The fill and text helpers take an offset and a length instead.
    EXPECT_TRUE(CFirmwareLoader::PutBE(h, 0x0102A3B4, 2, 5));
    EXPECT_EQ(h[2], 0x01);
    EXPECT_EQ(h[5], 0xB4);
    EXPECT_EQ(CFirmwareLoader::GetBE(h, 2, 5), 0x0102A3B4u);
    // A refused range reads as 0, which cannot be told from a stored 0, so the caller has to pass
    // a correct range.
    EXPECT_EQ(CFirmwareLoader::GetBE(h, 2, 6), 0u);       // more than four bytes
    // The last valid index is 255, so a range ending at 257 is refused.
    EXPECT_FALSE(CFirmwareLoader::PutBE(h, 1, 254, 257));
    // 250 plus 7 is 257, one more than the block holds; a length of 6 would just fit.
    EXPECT_FALSE(CFirmwareLoader::FillFF(h, 250, 7));
    EXPECT_FALSE(CFirmwareLoader::ClearHeaderText(h, 256, 1));
    EXPECT_TRUE(CFirmwareLoader::ClearHeaderText(h, 12, 12));
    EXPECT_EQ(h[12], 0xFF);
    // Clearing 12 bytes from offset 12 sets 12 to 22 to 0xFF and leaves a zero in the last one,
    // 23, so the field still ends like a text.
    EXPECT_EQ(h[22], 0xFF);
    EXPECT_EQ(h[23], 0x00);
    EXPECT_EQ(CFirmwareLoader::CopyHeaderText(h, 250, 10), "");
    // A text is cut before a character that would not fit whole.
    EXPECT_TRUE(CFirmwareLoader::PutHeaderText(h, 142, 4, "A\xC3\x84\xC3\x84"));
    // The text is 1 + 2 + 2 bytes long. A and the first two-byte character take 3 of the 4 bytes,
    // and the second would need 5, so it is left out whole instead of being split.
    EXPECT_EQ(CFirmwareLoader::CopyHeaderText(h, 142, 4), "A\xC3\x84");
}

TEST_F(LoaderHeaders, CreatingTheBootHeaderClearsAnOldHwVersionOnItsModes)
{
    struct Case {
        const char* mode;
        const char* hw;
        bool cleared;
    };
    // Both conditions must hold: modes 96 and 857 lose a version of 2 or 2.1, while mode 96 keeps
    // 3.1 and mode 210 keeps 2.1.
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
        // Begins like erased flash, so a byte that is still 0xFF afterwards was not written.
        h.fill(0xFF);
        fresh.CreateBootHeader(&dlg, h);
        EXPECT_EQ(Logged("  HW version cleared"), c.cleared);
        const std::vector<uint8_t> start(h.begin(), h.begin() + 12);
        // Bytes 0 and 1 stay untouched. Then come the serial number 300 = 0x0000012C, the year
        // 2020 = 0x07E4, and one byte each for month, day, hour and minute.
        EXPECT_EQ(start, (std::vector<uint8_t>{0xFF, 0xFF, 0, 0, 0x01, 0x2C, 0x07, 0xE4, 2, 29, 23, 59}));
        EXPECT_EQ(h[23], c.cleared ? 0x00 : 0x00);
        EXPECT_EQ(h[12], c.cleared ? 0xFF : static_cast<uint8_t>(c.hw[0]));
        EXPECT_EQ(CFirmwareLoader::CopyHeaderText(h, 88, 32), "OC-1");
    }
}


// Where two byte images first differ, for a readable failure; none when they are equal.
std::optional<size_t> FirstDifference(const std::string& got, const std::string& expected)
{
    if (got == expected)
        return std::nullopt;
    // Stops at the end of the shorter string, so if one is the beginning of the other the result
    // is the shorter length: "AB" against "ABC" gives 2.
    const auto [a, b] = std::mismatch(got.begin(), got.end(), expected.begin(), expected.end());
    return static_cast<size_t>(a - got.begin());
}

std::string Be32(uint32_t v)
{
    // The high byte comes first, as in the headers: 9001 is 0x2329 and becomes 00 00 23 29.
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16 & 0xFF), static_cast<char>(v >> 8 & 0xFF),
            static_cast<char>(v & 0xFF)};
}

// A text field as the loader writes it: the text, zeros to the end.
std::string Field(std::string text, size_t size)
{
    // resize also cuts a text that is longer than the field, so the result has the field's size in
    // every case.
    text.resize(size, '\0');
    return text;
}

TEST_F(LoaderHeaders, AFirstGenerationProgramHeaderIsCreatedWithTheCountAfter10000AndChecked)
{
    Load("gen1-update.zef");
    StartInLoader("loader-gen1.json");
    // Erases the header area, since CreateProgramHeader leaves a header that is already there
    // alone.
    simLoader->Poke(0x10000, std::string(128, '\xFF'));
    HoldFileCode(loader);
    ASSERT_EQ(loader.CreateProgramHeader(port, &dlg), 1);
    EXPECT_TRUE(Logged("  CREATING PRG HEADER"));
    const std::string header = Flash(0x10000, 16);
    // The header holds the address behind the last code byte, not that of the last byte itself, in
    // four bytes with the high one first.
    EXPECT_EQ(header.substr(2, 4), std::string("\x00\x01\x08\x00", 4));  // code end 0x107FF + 1
    EXPECT_EQ(header.substr(6, 2), std::string("\x27\x11", 2));          // 10001
    // The checksum covers the code from 0x10100 to 0x107FF, both included, and not the header in
    // front of it. It is calculated from the simulated flash, so it stands for what the device
    // really holds.
    const uint16_t crc = CCrc16::Compute(Flash(0x10100, 0x107FF - 0x10100 + 1));
    EXPECT_EQ(static_cast<uint8_t>(header[0]), crc >> 8);
    EXPECT_EQ(static_cast<uint8_t>(header[1]), crc & 0xFF);
    // Still erased, which shows that the write stopped where it should.
    EXPECT_EQ(header.substr(14, 2), std::string("\xFF\xFF", 2));  // the first generation writes 14 bytes
    EXPECT_EQ(loader.UpdateCount(), 10001);

    // A header already there is kept.
    simLoader->ClearFrames();
    EXPECT_EQ(loader.CreateProgramHeader(port, &dlg), 1);
    // The frames were cleared before, so 0 means that the second call wrote nothing at all and yet
    // reported success.
    EXPECT_EQ(simLoader->Count(kLoaderWriteMemory), 0);
}

// A failure has to be noticed in two ways: the device refuses the write, or it acknowledges the
// write and only reading the header back shows that nothing was stored.
TEST_F(LoaderHeaders, AHeaderTheFlashDidNotTakeIsAFailure)
{
    struct Case {
        const char* what;
        const char* fixture;
        bool boot;               // the boot header, else the program header
        std::string poke;        // at the header's address
        bool acknowledgesAll;    // the device says yes to every write and keeps none
        const char* logged;
    };
    const std::string erasedPrg(128, '\xFF');
    const std::vector<Case> cases = {
        {"program header over unerased bytes", "loader-gen1.json", false, erasedPrg.substr(0, 6) + "\x00", false,
         "COULD NOT WRITE PRG HEADER"},
        {"program header acknowledged, not kept", "loader-gen1.json", false, erasedPrg, true,
         "HEADER WRITTEN WRONG AT 010000"},
        // A NOR flash takes a write that only clears bits: the year's high byte needs bits set.
        {"boot header over an unerased birth date", "loader-q47-fresh.json", true,
         std::string(6, '\xFF') + std::string(1, '\0'), false, "COULD NOT WRITE BOOT HEADER"},
        {"boot header acknowledged, not kept", "loader-q47-fresh.json", true, {}, true,
         "HEADER WRITTEN WRONG AT 400002"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CFirmwareLoader fresh;
        ASSERT_EQ(fresh.LoadFirmwareFile(QStringLiteral(ZOLT_TEST_DATA_DIR "/loader/gen1-update.zef")), 1);
        // The new boot header is made from this number; the relay of the fresh fixture has none of
        // its own.
        fresh.SetSerialNumber(4800);
        StartInLoader(c.fixture);
        // Without the file's code on the device the program header would be refused for that
        // reason, and the failure meant here would not be reached.
        if (!c.boot)
            HoldFileCode(fresh);
        // The Q47 boot header lies at the very start of the external flash. Its first written byte
        // is the serial number at offset 2, so a lost write is reported at 400002, while the
        // program header differs from its first byte, 010000.
        const uint32_t address = c.boot ? 0x400000 : 0x10000;
        if (!c.poke.empty())
            simLoader->Poke(address, c.poke);
        // Status 0 is the answer of a successful write. The count of 1000 is set high so that
        // retries meet the fault as well.
        if (c.acknowledgesAll)
            simLoader->FailNext(kLoaderWriteMemory, {.kind = sim::LoaderFaultKind::ErrorStatus, .code = 0}, 1000);
        EXPECT_EQ(c.boot ? fresh.CheckBootHeader(port, &dlg) : fresh.CreateProgramHeader(port, &dlg), 0);
        EXPECT_TRUE(Logged(c.logged)) << c.logged;
        port.Close();
    }
}

TEST_F(LoaderHeaders, AFreshQ47BootHeaderKeepsWhatTheDeviceHeldAndIsCheckedWhole)
{
    Load("gen1-update.zef");
    StartInLoader("loader-q47-fresh.json");
    // Taken before the change, so the comparison of all 256 bytes also catches a change to a byte
    // that should have been kept.
    const std::string before = Flash(0x400000, 256);
    loader.SetSerialNumber(4800);
    loader.Identity().hwVersion = "3.1";
    loader.Identity().orderCode = "ZOLT812-F-K9";
    loader.Identity().birthDate = {2026, 1, 2, 3, 4};
    ASSERT_EQ(loader.CheckBootHeader(port, &dlg), 1);
    std::string expected = before;
    // 4800 is 0x12C0, and 2026 in the next line is 0x07EA.
    expected.replace(2, 4, std::string("\x00\x00\x12\xC0", 4));
    expected.replace(6, 6, std::string("\x07\xEA\x01\x02\x03\x04", 6));
    // The version field is not filled with zeros like the order code: behind the text come 0xFF
    // bytes, and only the last of the 12 is zero.
    expected.replace(12, 12, std::string("3.1") + std::string(8, '\xFF') + std::string(1, '\0'));
    expected.replace(88, 32, Field("ZOLT812-F-K9", 32));
    EXPECT_EQ(FirstDifference(Flash(0x400000, 256), expected), std::nullopt);
    // Looks at the expected image, which the check above has found equal to the flash.
    EXPECT_EQ(expected.substr(24, 16), Field("Q470 loader 2.14", 16));  // the boot code text stays

    // A header with a serial number is left alone.
    simLoader->ClearFrames();
    // The serial number written by the first call is now found on the device, so this call has
    // nothing to create.
    EXPECT_EQ(loader.CheckBootHeader(port, &dlg), 1);
    EXPECT_EQ(simLoader->Count(kLoaderWriteMemory), 0);
}

// What the boot header of the sector at `address` becomes after a batch edit with serial 5678,
// no Device ID and the order code "ZOLT210-X9".
std::string BatchEdited(std::string header)
{
    // 5678 is 0x162E.
    header.replace(2, 4, std::string("\x00\x00\x16\x2E", 4));
    header.replace(12, 12, std::string(11, '\xFF') + std::string(1, '\0'));
    header.replace(88, 32, Field("ZOLT210-X9", 32));
    // An empty Device ID erases its 16 bytes instead of storing an empty text.
    header.replace(142, 16, std::string(16, '\xFF'));
    // From 158 to 255, the end of the header, everything goes back to 0xFF.
    header.replace(158, 98, std::string(98, '\xFF'));
    return header;
}

TEST_F(LoaderHeaders, ABatchEditLeavesExactlyTheExpectedBootSectorOnBothGenerations)
{
    struct Case {
        const char* fixture;
        uint32_t sector;
        uint32_t size;
        uint32_t header;
    };
    // In the first generation the header is the last 256 bytes of a 16 KB sector, 0x3F00 to
    // 0x3FFF. In the Q47 it is the first 256 bytes of an 8 KB sector.
    const std::vector<Case> cases = {{"loader-gen1.json", 0, 0x4000, 0x3F00}, {"loader-q47.json", 0x400000, 0x2000, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        CFirmwareLoader fresh;
        fresh.SetWorkFolder(temp.File("work"));
        ASSERT_EQ(fresh.LoadFirmwareFile(QStringLiteral(ZOLT_TEST_DATA_DIR "/loader/gen1-update.zef")), 1);
        StartInLoader(c.fixture);
        // The whole sector is kept for comparison, because changing the header means erasing the
        // sector, and all that lies around the header has to come back unchanged.
        std::string expected = Flash(c.sector, c.size);
        const std::string database = Flash(0x8000, 0x8000);
        expected.replace(c.header, 256, BatchEdited(expected.substr(c.header, 256)));
        // The flag in front of the serial number asks to leave the loader after a successful edit,
        // which is why the firmware runs at the end.
        ASSERT_EQ(fresh.EditBootHeader(port, true, 5678, "", "ZOLT210-X9", false, &dlg), 1);
        EXPECT_TRUE(Logged("Serial number changed to 5678"));
        EXPECT_TRUE(Logged("KV serial number removed"));
        EXPECT_TRUE(Logged("Order code changed to ZOLT210-X9"));
        EXPECT_EQ(FirstDifference(Flash(c.sector, c.size), expected), std::nullopt);
        EXPECT_EQ(FirstDifference(Flash(0x8000, 0x8000), database), std::nullopt);  // the sectors beside the boot sector
        EXPECT_EQ(fresh.SerialNumber(), 5678u);
        EXPECT_EQ(fresh.Identity().orderCode, "ZOLT210-X9");
        EXPECT_EQ(simLoader->Mode(), kModeFirmware);  // left
        port.Close();
    }
}

TEST_F(LoaderHeaders, AnInteractiveEditStoresWhatWasTypedAndCancelWritesNothing)
{
    Load("gen1-update.zef");
    StartInLoader("loader-gen1.json");
    std::string expected = Flash(0x3F00, 256);
    // Has to be set up before EditBootHeader, which opens the dialog and returns only when it is
    // closed. The function plays the user: it checks the values shown, types new ones and presses
    // a button.
    dialogs.Expect<CBootHeaderDlg>([](CBootHeaderDlg& d) {
        EXPECT_EQ(d.ControlState(CBootHeaderDlg::kIdSerialNumber)->text, u"5678");
        EXPECT_EQ(d.ControlState(CBootHeaderDlg::kIdFirstLine)->text, u"$Revision: 5.7 $");
        EXPECT_EQ(d.ControlState(CBootHeaderDlg::kIdFlashSize)->text, u"2048 kbytes");
        EXPECT_FALSE(d.ControlState(CBootHeaderDlg::kIdClearHwVersion)->checked);
        EXPECT_TRUE(d.UserType(CBootHeaderDlg::kIdSerialNumber, u"9001"));
        EXPECT_TRUE(d.UserType(CBootHeaderDlg::kIdDeviceId, u"KV-77"));
        EXPECT_TRUE(d.UserClick(CBootHeaderDlg::kIdOk));
    });
    // The serial number -1 says that none is given, and this opens the dialog. With a real number
    // the edit runs without one, even when the flag for leaving is false.
    ASSERT_EQ(loader.EditBootHeader(port, false, -1, "", "", false, &dlg), 1);
    expected.replace(2, 4, Be32(9001));
    // The version was not typed, but its field is written anew, so the text 1.2 stays and the
    // bytes behind it take the usual filling.
    expected.replace(12, 12, std::string("1.2") + std::string(8, '\xFF') + std::string(1, '\0'));
    expected.replace(142, 16, Field("KV-77", 16));
    EXPECT_EQ(FirstDifference(Flash(0x3F00, 256), expected), std::nullopt);
    EXPECT_EQ(loader.SerialNumber(), 9001u);
    EXPECT_EQ(simLoader->Mode(), kModeLoaderGen1);  // not asked to leave

    simLoader->ClearFrames();
    dialogs.Expect<CBootHeaderDlg>([](CBootHeaderDlg& d) {
        EXPECT_TRUE(d.UserType(CBootHeaderDlg::kIdSerialNumber, u"1"));
        EXPECT_TRUE(d.UserClick(CBootHeaderDlg::kIdCancel));
    });
    // Cancel counts as success too, so the return value does not tell whether something was
    // stored. That no sector was erased is the proof.
    EXPECT_EQ(loader.EditBootHeader(port, false, -1, "", "", false, &dlg), 1);
    EXPECT_EQ(simLoader->Count(kLoaderEraseSector), 0);
    EXPECT_EQ(FirstDifference(Flash(0x3F00, 256), expected), std::nullopt);
}

TEST_F(LoaderHeaders, ABootSectorThatDiffersIsWrittenAgainAndOneThatNeverTakesIsKept)
{
    Load("gen1-update.zef");
    StartInLoader("loader-gen1.json");
    // The same expected image serves all three parts of this test, since each edit asks for the
    // same values.
    std::string expected = Flash(0, 0x4000);
    expected.replace(0x3F00, 256, BatchEdited(expected.substr(0x3F00, 256)));

    // The first write is acknowledged and lost: the read-back sees it, the second pass takes.
    simLoader->FailNext(kLoaderWriteMemory, {.kind = sim::LoaderFaultKind::ErrorStatus, .code = 0}, 1);
    ASSERT_EQ(loader.EditBootHeader(port, false, 5678, "", "ZOLT210-X9", false, &dlg), 1);
    EXPECT_TRUE(Logged("BOOT SECTOR DIFFERS FROM WHAT WAS WRITTEN"));
    EXPECT_TRUE(Logged("  RETRYING BOOT SECTOR 2/3"));
    // Each pass erases the sector before it writes, so the count of erases is the count of passes.
    EXPECT_EQ(simLoader->Count(kLoaderEraseSector), 2);
    EXPECT_EQ(FirstDifference(Flash(0, 0x4000), expected), std::nullopt);

    // A flash that refuses every write: three passes, the image kept, the loader still running.
    simLoader->ClearFrames();
    dlg.ClearLog();
    // A status other than 0 refuses the write outright, unlike the lost write above. The count is
    // set so high that it covers all three passes.
    simLoader->FailNext(kLoaderWriteMemory, {.kind = sim::LoaderFaultKind::ErrorStatus, .code = 0x91}, 100000);
    EXPECT_EQ(loader.EditBootHeader(port, true, 5678, "", "ZOLT210-X9", false, &dlg), 0);
    EXPECT_EQ(simLoader->Count(kLoaderEraseSector), 3);
    EXPECT_TRUE(Logged("BOOT SECTOR NOT WRITTEN"));
    EXPECT_TRUE(Logged("DO NOT SWITCH THE DEVICE OFF: THE LOADER IS STILL RUNNING, TRY AGAIN"));
    ASSERT_FALSE(loader.KeptBootSectorPath().isEmpty());
    EXPECT_EQ(FirstDifference(Contents(loader.KeptBootSectorPath()).toStdString(), expected), std::nullopt);
    // Leaving was asked for but must not happen: the boot sector is erased, so a restarted device
    // would find no boot code, while the running loader can still write it.
    EXPECT_EQ(simLoader->Mode(), kModeLoaderGen1);

    // Tried again once the flash takes writes: the erased sector gets the kept image, boot code
    // and all, and the image is no longer needed.
    simLoader->ClearFaults();
    // Taken before the edit, because the file must be gone after it and the path is still needed
    // to check that.
    const QString kept = loader.KeptBootSectorPath();
    ASSERT_EQ(loader.EditBootHeader(port, true, 5678, "", "ZOLT210-X9", false, &dlg), 1);
    EXPECT_TRUE(Logged("  BOOT SECTOR ERASED: USING THE KEPT IMAGE " + kept.toStdString()));
    // The flash had nothing left to read, so the boot code around the header can only have come
    // from the kept image.
    EXPECT_EQ(FirstDifference(Flash(0, 0x4000), expected), std::nullopt);
    EXPECT_FALSE(QFile::exists(kept));
    EXPECT_EQ(simLoader->Mode(), kModeFirmware);
}

TEST_F(LoaderHeaders, TheLoadedFilesHeadersArePrintedWithItsFlashRequirement)
{
    struct Case {
        uint32_t address;
        const char* title;
    };
    // The same file is printed for all three addresses: the address passed in chooses the title,
    // not the file's contents.
    const std::vector<Case> cases = {{0x10000, "/   FIRMWARE PROGRAM HEADER:"},
                                     {0xF0001, "/   LANGUAGE PACKET HEADER:"},
                                     {0x400000, "/   FIRMWARE (K9) PROGRAM HEADER:"}};
    Load("gen1-update.zef");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        dlg.ClearLog();
        std::vector<std::string> texts;
        // The description goes both to the log and to the caller's list. The list is optional, as
        // the call with a null pointer below shows.
        ASSERT_EQ(loader.PrintFileHeaders(&dlg, c.address, &texts), 1);
        EXPECT_EQ(texts, std::vector<std::string>{"Line relay firmware 2.1.0 for the first generation"});
        EXPECT_TRUE(Logged("/   FILE DESCRIPTION:"));
        EXPECT_TRUE(Logged("Line relay firmware 2.1.0 for the first generation"));
        EXPECT_TRUE(Logged(c.title));
    }
    // The code ends at 0x107FF: 0x10800 bytes from the flash's start, 0.1 MB rounded up.
    dlg.ClearLog();
    ASSERT_EQ(loader.PrintFileHeaders(&dlg, 0x10000, nullptr), 1);
    EXPECT_TRUE(Logged("  FLASH requirement (external): 0.1 Mbytes"));
    // The end is the address behind the last code byte, 0x107FF + 1, the same value that the
    // program header stores.
    EXPECT_EQ(loader.LoadedFileIdentity().codeEnd, 0x10800u);
}

} // namespace
