// The maintenance tools against the simulated relays: erasing a whole flash keeps the boot
// sectors, a dump is a file of S2 records from address 0, the stored defaults land in flash only
// when the list is whole and every sector is proved, and a database backup is written back.

#include "FlashImageFixture.h"

#include "FakeDialogHost.h"
#include "FakeHost.h"
#include "common/MessageCatalog.h"
#include "loader/BootHeaderDlg.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace {

// Drives the loader's maintenance operations end to end. Except for the line parser test, a test
// loads an update file, starts a simulated relay from a JSON fixture and calls one operation
// through `port` and `dlg`. The outcome is then read from three places: the simulator's flash, the
// loader frames it counted, and the lines in the log. Answers, dialog handlers and faults are
// queued before the call, because the operation consumes them while it runs. A test that starts a
// second relay closes the port first.
class FlashTools : public FlashImageTest {
protected:
    // The base fixture comes first. The two current-host pointers are then aimed at this fixture's
    // fakes, so a question or dialog raised during an operation is answered by the test and does
    // not wait for a user.
    void SetUp() override
    {
        FlashImageTest::SetUp();
        IHost::SetCurrent(&host);
        IDialogHost::SetCurrent(&dialogs);
    }
    // Clears the dialog host pointer while `dialogs` still exists; the members are destroyed only
    // after TearDown, so the pointer never refers to a dead object.
    void TearDown() override
    {
        IDialogHost::SetCurrent(nullptr);
        FlashImageTest::TearDown();
    }
    // The S2 file of a dump, as the records' bytes from address 0 (erased runs may be left out).
    std::map<uint32_t, std::string> DumpedRecords(const char* name)
    {
        // Ordered by address, so begin() is the lowest record of the dump.
        std::map<uint32_t, std::string> records;
        const std::optional<QString> path = loader.MakeDeviceFileName("mot", name);
        // Without a path the map stays empty; both callers treat an empty map as a failure.
        if (!path.has_value())
            return records;
        for (const QByteArray& line : Contents(*path).split('\n')) {
            if (!line.startsWith("S2"))
                continue;
            // Drops the two type characters and a possible carriage return. The decoded bytes are
            // the count, three address bytes, the data and the checksum.
            const QByteArray bytes = QByteArray::fromHex(line.mid(2).trimmed());
            // The casts keep a byte of 0x80 or more from being sign-extended where char is signed.
            // Bytes 10 20 30 give 0x102030.
            const uint32_t address = static_cast<uint8_t>(bytes[1]) << 16 | static_cast<uint8_t>(bytes[2]) << 8 |
                                     static_cast<uint8_t>(bytes[3]);
            // The five bytes taken off are count, address and checksum: a record of 16 data bytes
            // decodes to 21, and mid(4, 16) keeps the data. The checksum itself is not verified
            // here.
            records[address] = bytes.mid(4, bytes.size() - 5).toStdString();
        }
        return records;
    }
    ScopedFakeHost host;
    FakeDialogHost dialogs;
};

TEST_F(FlashTools, ErasingAWholeFlashKeepsTheBootSectorsOnBothGenerations)
{
    struct Case {
        const char* fixture;
        bool q47;
        uint32_t boot;       // the boot sectors' start
        uint32_t bootSize;
        uint32_t erasedFrom; // the first sector erased
        const char* line;
    };
    // The boot area is 16 KB at address 0 in the first case and 8 KB at 0x400000 in the Q47 case.
    // In both, erasing starts exactly where it ends.
    const std::vector<Case> cases = {
        {"loader-gen1-flash.json", false, 0x0000, 0x4000, 0x4000, "  BOOT SECTORS KEPT: ERASING FROM 0x004000"},
        {"loader-q47-flash.json", true, 0x400000, 0x2000, 0x402000, "  BOOT SECTORS KEPT: ERASING FROM 0x402000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        Load("gen1-update.zef");
        Start(c.fixture, Line::Pty);
        simLoader->SetMode(c.q47 ? kModeLoaderQ47Validate : kModeLoaderGen1);
        // Taken before the erase, as the reference for the bytes that must survive.
        const std::string boot = Flash(c.boot, c.bootSize);
        // The marker lies well past the first erased sector, at 0x34000 and at 0x432000, so
        // finding it gone shows that the erase did not stop after one sector.
        simLoader->Poke(c.erasedFrom + 0x30000, "old code");
        host.Answer({kResultYes});
        ASSERT_EQ(loader.EraseWholeFlash(port, &dlg, true), 1) << Shown();
        EXPECT_TRUE(Logged("/   ERASING EXTERNAL FLASH"));
        EXPECT_TRUE(Logged(c.line));
        EXPECT_EQ(Flash(c.boot, c.bootSize), boot);
        // Erased NOR flash reads as 0xFF.
        EXPECT_EQ(Flash(c.erasedFrom + 0x30000, 8), std::string(8, '\xFF'));
        const std::vector<uint32_t> erased = Addresses(kLoaderEraseSector);
        // Needed before min_element: on an empty list it returns end(), which must not be
        // dereferenced.
        ASSERT_FALSE(erased.empty());
        EXPECT_EQ(*std::min_element(erased.begin(), erased.end()), c.erasedFrom);
        ASSERT_FALSE(host.Questions().empty());
        EXPECT_EQ(host.Questions().back().code, kMsgFlashErase);
        port.Close();
    }
}

TEST_F(FlashTools, TheQ47CpuFlashIsErasedInItsStepsAndOnlyOnAQ47Loader)
{
    Load("gen1-update.zef");
    Start("loader-q47-flash.json", Line::Pty);
    simLoader->SetMode(kModeLoaderQ47Validate);
    simLoader->Poke(0x70000, "old code");
    host.Answer({kResultYes});
    // The last argument selects the flash: true erases the external one, false the internal one.
    ASSERT_EQ(loader.EraseWholeFlash(port, &dlg, false), 1) << Shown();
    EXPECT_TRUE(Logged("/   ERASING INTERNAL FLASH"));
    EXPECT_TRUE(Logged("Erasing 0x000000 1.0M"));
    // Eight 4 KB steps cover the first 32 KB and one 32 KB step at 0x8000 reaches 0x10000. The
    // loop adds fifteen steps of 64 KB, up to 0xF0000, which makes 24 steps for the 1 MB.
    std::vector<uint32_t> steps = {0x0000, 0x1000, 0x2000, 0x3000, 0x4000, 0x5000, 0x6000, 0x7000, 0x8000};
    for (uint32_t a = 0x10000; a < 0x100000; a += 0x10000)
        steps.push_back(a);
    // Comparing the whole list also fixes the order and rules out a step sent twice.
    EXPECT_EQ(Addresses(kLoaderEraseSector), steps);
    EXPECT_EQ(Flash(0x70000, 8), std::string(8, '\xFF'));
    port.Close();

    // The first generation has no internal flash.
    Start("loader-gen1-flash.json", Line::Pty);
    simLoader->SetMode(kModeLoaderGen1);
    host.Answer({kResultYes});
    // Even with the answer yes waiting, the call returns 0 and no erase frame goes out.
    EXPECT_EQ(loader.EraseWholeFlash(port, &dlg, false), 0);
    EXPECT_EQ(simLoader->Count(kLoaderEraseSector), 0);
}

TEST_F(FlashTools, AnEraseThatIsNotConfirmedErasesNothing)
{
    Load("gen1-update.zef");
    Start("loader-gen1-flash.json", Line::Pty);
    host.Answer({kResultNo});
    EXPECT_EQ(loader.EraseWholeFlash(port, &dlg, true), 0);
    // The return value 0 alone would not show that no sector was touched, so the erase frames are
    // counted as well.
    EXPECT_EQ(simLoader->Count(kLoaderEraseSector), 0);
}

TEST_F(FlashTools, A1MDumpIsS2RecordsFromAddressZeroThatSrecordReadsBack)
{
    Load("gen1-update.zef");
    StartInLoader("loader-gen1.json", false);
    // Read from the simulator before the dump, so the comparison does not depend on the loader's
    // own read path.
    const std::string expected = Flash(0, 0x100000);
    ASSERT_EQ(loader.DumpRangeToFile(port, &dlg, 0, 0x100000, "external"), 1);
    const QString path = *loader.MakeDeviceFileName("mot", "external");
    EXPECT_TRUE(Logged("Reading 0x000000 1.0M"));
    EXPECT_TRUE(Logged("Writing " + path.toStdString()));
    const QByteArray text = Contents(path);
    ASSERT_TRUE(text.startsWith("S2")) << text.left(40).toStdString();
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("srec_cat"));
    // The checks above need no external tool and have already run when the test is skipped here.
    if (tool.isEmpty())
        GTEST_SKIP() << "srecord is not installed";
    const QString binary = temp.File("dump.bin");
    QProcess cat;
    cat.start(tool, {path, QStringLiteral("-o"), binary, QStringLiteral("-binary")});
    ASSERT_TRUE(cat.waitForFinished(30000));
    ASSERT_EQ(cat.exitCode(), 0) << cat.readAllStandardError().toStdString();
    // Erased runs may be left out of the records; srec_cat fills nothing, so compare what came.
    const QByteArray bytes = Contents(binary);
    // The binary may be shorter than 1 MB when the records end early, so only the prefix of its
    // length is compared below.
    ASSERT_LE(bytes.size(), 0x100000);
    const std::string back(bytes.constData(), static_cast<size_t>(bytes.size()));
    EXPECT_EQ(back, expected.substr(0, back.size()));
    QProcess info;
    info.start(QStandardPaths::findExecutable(QStringLiteral("srec_info")), {path});
    ASSERT_TRUE(info.waitForFinished(30000));
    // srec_info prints the last address inclusively, so 1 MB from 0 ends at 0FFFFF.
    EXPECT_TRUE(info.readAllStandardOutput().contains("000000 - 0FFFFF")) << "whole range";
}

TEST_F(FlashTools, ADumpSavesTheExternalFlashAndTheQ47sCpuFlashAndLeavesTheRelayAsItWas)
{
    struct Case {
        const char* fixture;
        bool loaderRunning;  // a Q47 loader already running stays in it
        std::vector<std::pair<const char*, uint32_t>> dumps;  // name, start of the range
        std::vector<std::string> reading;
        int modeAfter;
    };
    // The first relay starts in its firmware and has one range. The Q47 has two, each saved in a
    // file of its own: 4 MB from 0x400000 and 1 MB from 0.
    const std::vector<Case> cases = {
        {"loader-gen1.json", false, {{"external", 0}}, {"Reading 0x000000 2.0M"}, kModeFirmware},
        {"loader-q47.json", true, {{"external", 0x400000}, {"internal", 0}},
         {"Reading 0x400000 4.0M", "Reading 0x000000 1.0M"}, kModeLoaderQ47Validate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        Load("gen1-update.zef");
        Start(c.fixture, Line::Pty);
        if (c.loaderRunning)
            simLoader->SetMode(kModeLoaderQ47Validate);
        dlg.ClearLog();
        ASSERT_EQ(loader.DumpMemory(port, &dlg), 1) << Shown();
        EXPECT_TRUE(Logged("/   DUMPING MEMORY"));
        for (const std::string& line : c.reading)
            EXPECT_TRUE(Logged(line)) << line;
        for (const auto& [name, start] : c.dumps) {
            const std::map<uint32_t, std::string> records = DumpedRecords(name);
            ASSERT_FALSE(records.empty()) << name;
            EXPECT_EQ(records.begin()->first, 0u) << name << ": addresses are offsets in the range";
            // Offsets start at 0 even for the range at 0x400000, so the range's start is added
            // back to find the byte in flash. ASSERT stops at the first wrong record and so avoids
            // a failure for each one after it.
            for (const auto& [offset, bytes] : records)
                ASSERT_EQ(Flash(start + offset, bytes.size()), bytes) << name << " at " << offset;
        }
        // The boot line must appear exactly when the dump had to bring the relay from its firmware
        // into the loader.
        EXPECT_EQ(Logged("/   BOOTING DEVICE"), !c.loaderRunning);
        EXPECT_EQ(simLoader->Mode(), c.modeAfter);
        EXPECT_TRUE(dialogs.Runs().empty()) << "no boot header edit for a relay in service";
        port.Close();
    }
}

TEST_F(FlashTools, ATestGenerationRelayHasItsBootHeaderEditedBeforeTheDump)
{
    Load("gen1-update.zef");
    StartInLoader("loader-q47-test.json", true);
    // Registered before the dump, because the dialog runs inside DumpMemory; the handler closes it
    // with OK so that the dump can go on.
    dialogs.Expect<CBootHeaderDlg>([](CBootHeaderDlg& d) { EXPECT_TRUE(d.UserClick(CBootHeaderDlg::kIdOk)); });
    ASSERT_EQ(loader.DumpMemory(port, &dlg), 1) << Shown();
    ASSERT_EQ(dialogs.Runs().size(), 1u);
    EXPECT_EQ(dialogs.Runs()[0].templateId, CBootHeaderDlg::kTemplateId);
    EXPECT_FALSE(DumpedRecords("external").empty());
}

TEST_F(FlashTools, StoredDefaultsLandInTheirSectorsAndTheE2promsAreInitialised)
{
    Load("gen1-update.zef");
    Start("loader-gen1.json", Line::Pty);
    // The 16 bytes directly below the first defaults sector; a sector erased or written too low
    // would change them.
    const std::string around = Flash(0x1A0000 - 0x10, 0x10);
    ASSERT_EQ(loader.StoreDefaults(port, &dlg), 1) << Shown();
    for (const auto& [address, bytes] : config.ramDefaults)
        EXPECT_EQ(Flash(address, bytes.size()), bytes) << address;
    EXPECT_EQ(Flash(0x1A0000 - 0x10, 0x10), around);
    // The area runs to 1B0008, just past the 64 KB boundary at 0x1B0000, so two sectors are
    // needed, each erased once.
    EXPECT_EQ(Addresses(kLoaderEraseSector), (std::vector<uint32_t>{0x1A0000, 0x1B0000}));
    EXPECT_TRUE(Logged("DEF ROM AREA = 1A0000 ... 1B0008"));
    // value_or turns a value that was never set into an ordinary mismatch.
    EXPECT_EQ(relay->Value("InitE2proms").value_or(""), "1");
}

TEST_F(FlashTools, DefaultsAreNotStoredFromAnIncompleteListOrIntoASectorThatNeverTakesThem)
{
    Load("gen1-update.zef");
    Start("loader-gen1-badlines.json", Line::Pty);
    EXPECT_EQ(loader.StoreDefaults(port, &dlg), 0);
    // No erase frame means the list is checked before the flash is touched, so the defaults
    // already stored stay intact.
    EXPECT_EQ(simLoader->Count(kLoaderEraseSector), 0);
    EXPECT_TRUE(Logged("DEFAULTS NOT STORED: 3 LINES RECEIVED, 4 ANNOUNCED"));
    port.Close();

    dlg.ClearLog();
    Start("loader-gen1.json", Line::Pty);
    // Far more faults than the ten retries can use up, so no write ever succeeds.
    simLoader->FailNext(kLoaderWriteMemory, {.kind = sim::LoaderFaultKind::CorruptWrite}, 1000000);
    EXPECT_EQ(loader.StoreDefaults(port, &dlg), 0);
    EXPECT_TRUE(Logged("  RETRYING 10/10")) << Shown();
    // After the last retry an S2 file named after the sector's address remains on disk.
    const QString kept = *loader.MakeDeviceFileName("mot", "defaults-1A0000");
    EXPECT_TRUE(Contents(kept).startsWith("S2")) << kept.toStdString();
    simLoader->ClearFaults();
}

// The parser's result tells the kinds apart: 1 is a block, 2 the announced line count, 3 other
// text, and 0 a line that is rejected with a message.
TEST_F(FlashTools, ARamDefaultsLineIsTakenOnlyInTheFormTheFirmwareWritesIt)
{
    // Appends a matching CRC, so that a bad line fails for the rule under test and not for its
    // checksum.
    const auto line = [](std::string text) { return text + sim::CrcSuffix(text); };
    struct Case {
        std::string text;
        int kind;
        const char* logged;
    };
    // A block line is address, data in hex digit pairs, and CRC. The rejected lines break one rule
    // each: a wrong CRC, an odd digit count in 010, no data, the non-hex digit g, a disallowed
    // address, mixed case, and 201 characters.
    const std::vector<Case> cases = {
        {line("1A0000:0102:"), 1, nullptr},
        {"LINES:7", 2, nullptr},
        {"some banner", 3, nullptr},
        {"1A0000:0102:0000", 0, "!CRC!"},
        {line("1A0000:010:"), 0, "!ERR!"},
        {line("1A0000::"), 0, "!LEN!"},
        {line("1A0000:0g02:"), 0, "!BUG!"},
        {line("00F000:0102:"), 0, "Overlapping addresses!"},
        {line("1a0000:0A02:"), 0, "!ASCII LINE!"},  // mixed case is no line the firmware writes
        {std::string(201, '1'), 0, "Incorrect line length"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        dlg.ClearLog();
        CFirmwareLoader::RamDefaults defaults;
        // Starts at a value no case announces, so 7 can only come from the parser.
        long announced = -1;
        EXPECT_EQ(loader.ParseRamDefaultsLine(&dlg, c.text, defaults, announced), c.kind);
        if (c.logged != nullptr) {
            EXPECT_TRUE(Logged(c.logged));
        }
        if (c.kind == 2) {
            EXPECT_EQ(announced, 7);
        }
        // A line of another kind must leave the list untouched.
        EXPECT_EQ(defaults.blocks.size(), c.kind == 1 ? 1u : 0u);
    }
    // A block that spans two sectors goes into both, a zero block ends the list.
    const std::vector<CFirmwareLoader::DefaultsBlock> blocks = {
        {0x1FFFE, {1, 2, 3, 4}}, {0, {9}}, {0x20004, {5}}};
    std::vector<uint8_t> sector(0x10000, 0xFF);
    // The first block covers 0x1FFFE to 0x20001, so its bytes 3 and 4 land at sector offsets 0 and
    // 1. The block for 0x20004 stands behind the zero block and is not merged, so offset 4 keeps
    // its 0xFF.
    ASSERT_EQ(CFirmwareLoader::MergeDefaultsIntoSector(blocks, sector, 0x20000, 0x30000), 1);
    EXPECT_EQ(sector[0], 3);
    EXPECT_EQ(sector[1], 4);
    EXPECT_EQ(sector[4], 0xFF);
    // A range whose end lies below its start is refused.
    EXPECT_EQ(CFirmwareLoader::MergeDefaultsIntoSector(blocks, sector, 0x30000, 0x20000), 0);
}

TEST_F(FlashTools, ADatabaseBackupIsWrittenBackIntoItsAreaAndTheRelayInitialised)
{
    Load("gen1-update.zef");
    StartInLoader("loader-gen1-flash.json", false);
    const QString path = temp.File("saved.sdb");
    ASSERT_EQ(loader.WriteDbBackupFile(port, &path, &dlg), 1) << Shown();
    const std::string saved = Flash(0x8000, 0x8000);
    simLoader->Poke(0x8000, Pattern(0x100, 12));  // the database changed since
    // The restore takes no path: it writes the image of the file loaded last, so the backup has to
    // be loaded first.
    ASSERT_EQ(loader.LoadFirmwareFile(path), 1) << loader.LoadError();
    // Must be set before the restore; the relay receives this text as ForcedE2promInit.
    loader.SetForcedE2promGuard("31415");
    ASSERT_EQ(loader.RestoreDatabaseImage(port, &dlg), 1) << Shown();
    EXPECT_TRUE(Logged("TRANSMITTING DATABASE"));
    EXPECT_EQ(Flash(0x8000, 0x8000), saved);
    EXPECT_EQ(simLoader->Mode(), kModeFirmware);
    EXPECT_EQ(relay->Value("ForcedE2promInit").value_or(""), "31415");
}

} // namespace
