// The relay's flash file system against the simulated relays of both generations, whose external
// flash holds language packets, fonts, a file with two chained fonts, a file with a hostile name,
// erased sectors and one object placed low, just above the flash start + 0xF0000: the objects are
// recognised, placed from the top down, removed with their chains and copied to the user's data
// folder, and the sectors placement may use are all covered by removals and copies.

#include "FlashImageFixture.h"

#include "common/FormatText.h"
#include "device/SimFlashObjects.h"
#include "loader/FlashObjectKind.h"
#include "loader/LanguagePacketData.h"
#include "platform/ProgramFiles.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <set>

namespace {

// Both fixtures carry the same layout below `top`, so the tests name an address by its distance
// from `top` or from `start` and run the same checks on either relay. The area they search runs
// from `start` + 0xF0000 up to `top`: 17 sectors of 64 KB on the first relay, 49 on the second.
struct RelayCase {
    const char* fixture;
    bool q47;
    uint32_t start;  // of the external flash
    uint32_t top;    // of the searched flash
    const char* folder;
};

const RelayCase kRelays[] = {
    {"loader-gen1-objects.json", false, 0x000000, 0x200000, "ZOLT 210-5685"},
    {"loader-q47-objects.json", true, 0x400000, 0x800000, "ZOLT 812-4718"},
};

// Tests choose one of two entry states: InLoader for calls that talk to a running loader,
// InFirmware for whole commands. Results are then read from the simulator's memory through Objects
// and Names, so what the loader code reports is compared with a second, separate reading.
class FlashFiles : public FlashImageTest {
protected:
    void InLoader(const RelayCase& relay)
    {
        // The update file is loaded first; StartInLoader then reads the relay's boot and program
        // headers, which PlacementAreaStart depends on, and clears the recorded frames, so later
        // frame counts hold nothing of this set-up.
        Load("gen1-update.zef");
        StartInLoader(relay.fixture, relay.q47);
        dlg.ClearLog();
    }
    // A relay in its firmware, for the commands that enter the loader themselves.
    void InFirmware(const RelayCase& relay)
    {
        Load("gen1-update.zef");
        Start(relay.fixture, Line::Pty);
        dlg.ClearLog();
    }
    std::vector<sim::SimFlashObject> Objects(const RelayCase& relay) const
    {
        return sim::ListFlashObjects(*simLoader, relay.start + 0xF0000, relay.top);
    }
    // Names come in the order of the simulator's list, which runs upwards in address: "Deutsch" at
    // `top` - 0xA0000 stands before "English" at `top` - 0x20000. Expected vectors must keep that
    // order.
    std::vector<std::string> Names(const RelayCase& relay, const std::string& kind) const
    {
        std::vector<std::string> names;
        for (const sim::SimFlashObject& o : Objects(relay)) {
            if (o.kind == kind)
                names.push_back(o.name);
        }
        return names;
    }
    QString Write(const QString& name, const std::string& bytes)
    {
        const QString path = temp.File(name);
        // Names such as "sent/fonts/digits.zff" bring folders of their own, which QFile does not
        // create.
        QDir().mkpath(QFileInfo(path).path());
        QFile out(path);
        // EXPECT is used because the function returns a value, and a googletest ASSERT compiles
        // only in functions returning void.
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes.data(), static_cast<qint64>(bytes.size()));
        return path;
    }
    // A font file as the converter writes it: "RIVIZIVI", its size, its name at 16, its glyphs.
    static std::string Font(const std::string& name, uint32_t size)
    {
        // The size goes in with its highest byte first: 0x1200 becomes 00 00 12 00. The braces
        // build a string of these four bytes, so zero bytes among them are kept.
        std::string font = "RIVIZIVI" + std::string{char(size >> 24), char(size >> 16), char(size >> 8), char(size)};
        // Four zero bytes after the 8-byte mark and the 4-byte size bring the name to offset 16.
        font += std::string(4, '\0') + name;
        // The header is 80 bytes, which leaves 64 for the name and its closing zero; a longer name
        // would be cut here.
        font.resize(80, '\0');
        // `size` counts the header too and must be at least 80, since the unsigned subtraction
        // would wrap below that.
        font += Pattern(size - 80, 77);
        return font;
    }
    // The port opened again at the rate the last command left the relay at: the commands raise
    // the firmware to the file's loader speed and do not set it back, and the relay keeps it.
    void Reopen()
    {
        // The rate is taken before Close, while the port still stands at what the last command
        // set.
        const int32_t rate = port.GetBaudRate();
        port.Close();
        // A failed ASSERT leaves this helper but not the test that called it; the test's next
        // command then fails on the closed port.
        ASSERT_TRUE(port.Open(u"COM7", rate));
    }
    QString Folder(const RelayCase& relay) const
    {
        // The data folder is asked for at each call, so the path follows a test's
        // SetUserDataFolder.
        return platform::CProgramFiles::UserDataFolder() + "/Relays/" + relay.folder;
    }
};

TEST_F(FlashFiles, EverySectorOfThePlacementAreaIsClassifiedByItsHeader)
{
    // Offsets below the top of the searched flash.
    struct Row {
        uint32_t below;
        int kind;
        const char* simKind;  // the simulator's own reading
    };
    // The sizes explain the "used" rows. "English" is 80 KB (0x14000) from 0x20000 below the top,
    // so it runs into the sector at 0x10000. The chain at 0x90000 holds 0x6000 + 0x4000 + 0x8000 =
    // 0x12000 bytes and reaches 0x2000 bytes into the sector at 0x80000. Neither tail begins with
    // a header, yet neither may be taken for free space.
    const Row kTable[] = {
        {0x10000, kFlashUsed, "used"},                // the tail of the packet below
        {0x20000, kFlashLanguagePacket, "language"},  // "English"
        {0x30000, kFlashErased, "erased"},
        {0x40000, kFlashFont, "font"},
        {0x50000, kFlashErased, "erased"},
        {0x60000, kFlashUsed, "used"},                // erased at its start, used further on
        {0x70000, kFlashErased, "erased"},
        {0x80000, kFlashUsed, "used"},                // the chained fonts' tail
        {0x90000, kFlashFile, "file"},
        {0xA0000, kFlashLanguagePacket, "language"},  // "Deutsch"
        {0xB0000, kFlashErased, "erased"},
        {0xC0000, kFlashUsed, "used"},                // a packet's header with month 13
        {0xD0000, kFlashErased, "erased"},
        {0xE0000, kFlashFile, "file"},
        {0xF0000, kFlashErased, "erased"},
        {0x100000, kFlashUsed, "used"},
    };
    for (const RelayCase& relay : kRelays) {
        SCOPED_TRACE(relay.fixture);
        InLoader(relay);
        EXPECT_EQ(loader.PlacementAreaStart(), relay.start + 0xF0000);
        for (const Row& row : kTable) {
            EXPECT_EQ(loader.ClassifyFlashSector(port, &dlg, relay.top - row.below), row.kind) << std::hex << row.below;
            EXPECT_EQ(sim::SectorKind(*simLoader, relay.top - row.below), row.simKind) << std::hex << row.below;
        }
        // The low object's sector needs a check of its own because the table ends at `top` -
        // 0x100000. On the first relay that is 0x100000, and 0xF0000 is the next sector down.
        EXPECT_EQ(loader.ClassifyFlashSector(port, &dlg, relay.start + 0xF0000), kFlashFile);
        // The sector asked for is one the table has as erased. With its reads refused it must come
        // back as a kind of its own, since calling it erased would offer an unread sector to
        // placement.
        simLoader->FailNext(kLoaderReadMemory, {.kind = sim::LoaderFaultKind::ErrorStatus, .code = 0xAA}, 4);
        EXPECT_EQ(loader.ClassifyFlashSector(port, &dlg, relay.top - 0x30000), kFlashReadFailed);
        simLoader->ClearFaults();
    }
}

TEST_F(FlashFiles, FreeSpaceIsTheHighestRunOfErasedSectorsWithinTheSearchedRange)
{
    struct Case {
        const RelayCase& relay;
        uint32_t bytes;
        // The lowest address of the run found, or 0 when there is none.
        uint32_t found;
    };
    // 100 KB is 0x19000 bytes and needs two neighbouring sectors. On the Q47 the highest such pair
    // is 0x6E0000 and 0x6F0000, just below the used sector at `top` - 0x100000. One sector of
    // 0x10000 bytes fits at `top` - 0x30000 on both: 0x1D0000 and 0x7D0000.
    const Case kCases[] = {
        // Only single free sectors between used ones on the first generation: no room for 100 KB.
        {kRelays[0], 100 * 1024, 0},
        {kRelays[0], 0x10000, 0x1D0000},
        {kRelays[1], 100 * 1024, 0x6E0000},
        {kRelays[1], 0x10000, 0x7D0000},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.relay.fixture + std::to_string(c.bytes));
        InLoader(c.relay);
        EXPECT_EQ(loader.FindFreeFlashSpace(port, &dlg, c.bytes), c.found);
    }
    for (const RelayCase& relay : kRelays) {
        SCOPED_TRACE(relay.fixture);
        // Starting afresh empties the frame record, so the addresses gathered below belong to this
        // one search.
        InLoader(relay);
        // A request no flash holds walks the whole range: 0xF0000..0x1FFFFF and 0x4F0000..0x7FFFFF.
        EXPECT_EQ(loader.FindFreeFlashSpace(port, &dlg, 0x1000000), 0u);
        std::set<uint32_t> sectors;
        // Several reads may fall in one sector; clearing the low 16 bits and keeping a set counts
        // it once.
        for (uint32_t a : Addresses(kLoaderReadMemory))
            sectors.insert(a & ~0xFFFFu);
        EXPECT_EQ(*sectors.begin(), relay.start + 0xF0000);
        EXPECT_EQ(*sectors.rbegin(), relay.top - 0x10000);
        // With the lowest and highest sector fixed above, the right count (17 or 49) proves that
        // no sector between them was skipped.
        EXPECT_EQ(sectors.size(), (relay.top - relay.start - 0xF0000) / 0x10000);
    }
}

TEST_F(FlashFiles, PlacementNeverReachesIntoTheFirmwareCode)
{
    // The relay's program header gives 0x1BFFFF bytes of code from the flash start.
    Load("gen1-update.zef");
    StartInLoader("loader-gen1.json", false);
    // The code reaches beyond the usual 0xF0000 here, so the start moves up to the first sector
    // boundary behind it.
    EXPECT_EQ(loader.PlacementAreaStart(), 0x1C0000u);
    EXPECT_EQ(loader.FetchFlashFiles(port, &dlg, loader.PlacementAreaStart()), 1);
    // StartInLoader cleared the frames after its own header reads, so what is checked here are the
    // reads of the scan itself.
    for (uint32_t a : Addresses(kLoaderReadMemory))
        EXPECT_GE(a, 0x1C0000u);
}

TEST_F(FlashFiles, RemovalsFollowFontChainsAndEraseTheSectorsTheChainNeeds)
{
    for (const RelayCase& relay : kRelays) {
        SCOPED_TRACE(relay.fixture);
        InLoader(relay);
        const uint32_t s = relay.start;
        // Three objects lie here one behind the other: "notes.txt" with 0x6000 bytes, "Small" at +
        // 0x6000 with 0x4000 and "Symbols" at + 0xA000 with 0x8000.
        const uint32_t chain = relay.top - 0x90000;
        ASSERT_EQ(loader.RemoveOtherFiles(port, &dlg, loader.PlacementAreaStart()), 1);
        // Lines come in rising address order, a chained font directly after the file it follows.
        // Sizes include a file's 268-byte header: "low.txt" is 0x1000 + 268 = 4364 bytes, or 4.26
        // KB, shown as 4.3.
        EXPECT_EQ(Lines(), (std::vector<std::string>{
                               FormatText("REMOVING \"low.txt\" AT 0x%X (4.3 kbytes)", s + 0xF0000),
                               FormatText("REMOVING \"../../.config/autostart/x.desktop\" AT 0x%X (2.3 kbytes)",
                                          relay.top - 0xE0000),
                               FormatText("REMOVING \"notes.txt\" AT 0x%X (24.0 kbytes)", chain),
                               FormatText("REMOVING \"Small\" AT 0x%X (16.0 kbytes)", chain + 0x6000),
                               FormatText("REMOVING \"Symbols\" AT 0x%X (32.0 kbytes)", chain + 0xA000),
                           }));
        // Five objects take four erases. The chain's 0x12000 bytes cover two sectors, and its
        // fonts share them with the file, so they get no erase of their own.
        EXPECT_EQ(Addresses(kLoaderEraseSector),
                  (std::vector<uint32_t>{s + 0xF0000, relay.top - 0xE0000, chain, chain + 0x10000}));
        EXPECT_EQ(Names(relay, "file"), std::vector<std::string>{});
        // "Small" and "Symbols" went with the file they hang on, although this call removes files;
        // the font with a sector to itself stays for RemoveFonts.
        EXPECT_EQ(Names(relay, "font"), std::vector<std::string>{"Big digits"});

        dlg.ClearLog();
        ASSERT_EQ(loader.RemoveFonts(port, &dlg, loader.PlacementAreaStart()), 1);
        ASSERT_EQ(loader.RemoveLanguagePackets(port, &dlg, loader.PlacementAreaStart()), 1);
        EXPECT_EQ(Lines(), (std::vector<std::string>{
                               FormatText("REMOVING \"Big digits\" AT 0x%X (9.0 kbytes)", relay.top - 0x40000),
                               FormatText("REMOVING \"Deutsch\" AT 0x%X (36.0 kbytes)", relay.top - 0xA0000),
                               FormatText("REMOVING \"English\" AT 0x%X (80.0 kbytes)", relay.top - 0x20000),
                           }));
        EXPECT_TRUE(Objects(relay).empty());
        // A packet of 80 KB takes both its sectors.
        EXPECT_EQ(loader.ClassifyFlashSector(port, &dlg, relay.top - 0x10000), kFlashErased);
    }
}

TEST_F(FlashFiles, RemovingSizesAreLoggedInTenthsOfAKilobyteRoundedUp)
{
    // Tenths are rounded up and not to the nearest: 1025 bytes are 1.001 KB and give 1.1, just as
    // 1126 bytes at 1.0996 do. Whole values such as 24.0 stay as they are.
    const std::pair<uint32_t, const char*> kSizes[] = {
        {0x6000, "24.0"}, {1536, "1.5"}, {300, "0.3"}, {1025, "1.1"}, {1126, "1.1"}, {0x150000, "1344.0"},
    };
    for (const auto& [size, text] : kSizes) {
        dlg.ClearLog();
        CFirmwareLoader::LogRemoving(&dlg, "x", 0x1F0000, size);
        EXPECT_EQ(Lines(), std::vector<std::string>{"REMOVING \"x\" AT 0x1F0000 (" + std::string(text) + " kbytes)"});
    }
}

TEST_F(FlashFiles, TheRemoveCommandClearsEveryObjectDownToTheLowOneAndLeavesTheLoader)
{
    for (const RelayCase& relay : kRelays) {
        SCOPED_TRACE(relay.fixture);
        InFirmware(relay);
        // Without this check a fixture holding no objects would pass the test below with nothing
        // removed.
        ASSERT_FALSE(Objects(relay).empty());
        ASSERT_EQ(loader.RemoveFlashObjects(port, &dlg), 1) << Shown();
        EXPECT_TRUE(Objects(relay).empty());
        EXPECT_EQ(sim::SectorKind(*simLoader, relay.start + 0xF0000), "erased");
        for (const char* line : {"/   REMOVING LANGUAGE PACKETS", "/   REMOVING FONTS", "/   REMOVING OTHER FILES"})
            EXPECT_TRUE(Logged(line)) << line;
        EXPECT_EQ(simLoader->Mode(), kModeFirmware);
    }
}

TEST_F(FlashFiles, AFailedEraseStopsTheRemoveCommandWithItsKindsLine)
{
    InFirmware(kRelays[0]);
    // Fifty refusals are meant to outlast the retries of one erase, so that the command gives up
    // instead of getting through on a later try.
    simLoader->FailNext(kLoaderEraseSector, {.kind = sim::LoaderFaultKind::ErrorStatus, .code = 0x91}, 50);
    EXPECT_EQ(loader.RemoveFlashObjects(port, &dlg), 0);
    EXPECT_TRUE(Logged("COULD NOT REMOVE LANGUAGE PACKETS!"));
    // Language packets are removed first, and their failure ends the command before the next kind
    // is begun.
    EXPECT_FALSE(Logged("/   REMOVING FONTS"));
    EXPECT_EQ(Names(kRelays[0], "language"), (std::vector<std::string>{"Deutsch", "English"}));
}

TEST_F(FlashFiles, AScanThatCouldNotReadOrSaveIsAFailureAndErasesNothing)
{
    struct Case {
        const char* what;
        bool refuseReads;
        bool dataFolderIsAFile;
        bool remove;  // else copy
    };
    const Case kCases[] = {
        {"removal, reads refused", true, false, true},
        {"copy, reads refused", true, false, false},
        {"copy, no folder for the copies", false, true, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        InLoader(kRelays[0]);
        // The fault is set after InLoader because starting the loader reads the relay's headers,
        // and those reads have to succeed.
        if (c.refuseReads)
            simLoader->FailNext(kLoaderReadMemory, {.kind = sim::LoaderFaultKind::ErrorStatus, .code = 0xAA}, 1000);
        // A path of its own for each case keeps one case's file or folder from deciding the next
        // one's result.
        const QString data = temp.File(QString("data-") + c.what);
        // A plain file at the path of the data folder makes it impossible to create "Relays" below
        // it, while the relay's reads still work.
        if (c.dataFolderIsAFile)
            Write(QString("data-") + c.what, "not a folder");
        platform::CProgramFiles::SetUserDataFolder(data);
        const uint32_t from = loader.PlacementAreaStart();
        EXPECT_EQ(c.remove ? loader.RemoveLanguagePackets(port, &dlg, from) : loader.FetchFlashFiles(port, &dlg, from), 0);
        EXPECT_EQ(simLoader->Count(kLoaderEraseSector), 0);
        simLoader->ClearFaults();
        EXPECT_EQ(Names(kRelays[0], "language"), (std::vector<std::string>{"Deutsch", "English"}));
        // A copy that failed must not leave an empty folder behind either.
        EXPECT_FALSE(QFileInfo::exists(data + "/Relays"));
    }
}

TEST_F(FlashFiles, CopiesLandInTheDevicesFolderUnderSafeNamesWithTheLowObject)
{
    for (const RelayCase& relay : kRelays) {
        SCOPED_TRACE(relay.fixture);
        InFirmware(relay);
        ASSERT_EQ(loader.GetFlashFiles(port, &dlg), 1) << Shown();
        // Expected bytes start 268 behind a file's address, past its header: "notes.txt" takes
        // 0x6000 bytes of flash and gives a copy of 0x6000 - 268 = 24308. In the hostile name each
        // '/' becomes '_'.
        const uint32_t chain = relay.top - 0x90000;
        // Files lose their header; fonts keep theirs so that they can be sent again.
        const std::map<QString, std::string> kExpected = {
            {"low.txt", Flash(relay.start + 0xF0000 + 268, 0x1000)},
            {".._.._.config_autostart_x.desktop", Flash(relay.top - 0xE0000 + 268, 0x800)},
            {"notes.txt", Flash(chain + 268, 0x6000 - 268)},
            {"Small.zff", Flash(chain + 0x6000, 0x4000)},
            {"Symbols.zff", Flash(chain + 0xA000, 0x8000)},
        };
        const QDir folder(Folder(relay));
        // Hidden entries are counted because the rewritten name starts with a dot. The count also
        // shows that the language packets and the unchained font "Big digits" get no copy in this
        // folder.
        EXPECT_EQ(folder.entryList(QDir::Files | QDir::Hidden).size(), static_cast<qsizetype>(kExpected.size()));
        for (const auto& [name, bytes] : kExpected)
            EXPECT_EQ(Contents(folder.filePath(name)).toStdString(), bytes) << name.toStdString();
        // Nothing left the folder "Relays".
        const QDir data(platform::CProgramFiles::UserDataFolder());
        // Used as it stands, "../../" would climb from "Relays/<device>" to the data folder, the
        // second path checked; the first and third cover one level less and the temporary folder.
        EXPECT_FALSE(QFileInfo::exists(data.filePath("Relays/.config")));
        EXPECT_FALSE(QFileInfo::exists(data.filePath(".config/autostart/x.desktop")));
        EXPECT_FALSE(QFileInfo::exists(temp.File(".config/autostart/x.desktop")));
        EXPECT_EQ(simLoader->Mode(), kModeFirmware);
    }
}

TEST_F(FlashFiles, AFileAndAFontGoToTheHighestFreeSectorsAndAFileComesBackAsItWent)
{
    for (const RelayCase& relay : kRelays) {
        SCOPED_TRACE(relay.fixture);
        InFirmware(relay);
        const std::string report = Pattern(0x3000, 5);
        // The name is the part after the last ':', '\' or '/'.
        const QString file = Write(QStringLiteral("sent/C:\\work\\data\\report.txt"), report);
        // The first object takes `top` - 0x30000, the highest erased sector. The font then goes to
        // `top` - 0x50000, the next erased one, as "Big digits" holds the sector between them.
        const QString font = Write(QStringLiteral("sent/fonts/digits.zff"), Font("Digits 8x16", 0x1200));
        ASSERT_EQ(loader.SendFlashFile(port, &dlg, true, file), 1) << Shown();
        // Each command opens its port anew.
        Reopen();
        ASSERT_EQ(loader.SendFlashFile(port, &dlg, false, font), 1) << Shown();
        const std::vector<sim::SimFlashObject> objects = Objects(relay);
        // Address, kind, name and size must all agree. A file's size counts the 268-byte header
        // put before it, whereas a font is stored with the header it brought.
        EXPECT_NE(std::find(objects.begin(), objects.end(),
                            sim::SimFlashObject{relay.top - 0x30000, "file", "report.txt", 0x3000 + 268}),
                  objects.end());
        EXPECT_NE(std::find(objects.begin(), objects.end(),
                            sim::SimFlashObject{relay.top - 0x50000, "font", "Digits 8x16", 0x1200}),
                  objects.end());
        EXPECT_EQ(Flash(relay.top - 0x50000, 0x1200), Font("Digits 8x16", 0x1200));
        EXPECT_EQ(simLoader->Mode(), kModeFirmware);

        Reopen();
        ASSERT_EQ(loader.GetFlashFiles(port, &dlg), 1) << Shown();
        EXPECT_EQ(Contents(QDir(Folder(relay)).filePath("report.txt")).toStdString(), report);
    }
}

TEST_F(FlashFiles, AnObjectTheRelayCouldNotFindAgainIsRefusedBeforeAnyFrame)
{
    struct Case {
        const char* name;
        std::string bytes;
        bool fileFlag;
        // Compared as the start of a log line, since "NOT A FONT FILE: " is followed by more text.
        const char* line;
    };
    // The converter's smallest font, F = L = 0x41 with 8 x 16 pixels: 88 + 4 + 1 + 128 bytes.
    const Case kCases[] = {
        {"tiny.zff", Font("A", 221), false, "FONT OF 221 BYTES NOT SENT: THE RELAY TAKES 512 TO 983040 BYTES"},
        {"huge.zff", Font("B", 0xF0001), false, "FONT OF 983041 BYTES NOT SENT: THE RELAY TAKES 512 TO 983040 BYTES"},
        {"short.txt", std::string("just a note"), true, "FILE OF 279 BYTES NOT SENT: THE RELAY TAKES 512 TO 983040 BYTES"},
        {"plain.zff", Pattern(0x1000, 3), false, "NOT A FONT FILE: "},
    };
    // The relay is started once for all cases: as none of them may send anything, its frame list
    // and transcript have to stay empty throughout. The limits apply to the object as stored, so
    // the 11-byte note counts as 11 + 268 = 279 bytes, and the upper one is 0xF0000.
    InFirmware(kRelays[0]);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        dlg.ClearLog();
        const QString path = Write(c.name, c.bytes);
        EXPECT_EQ(loader.SendFlashFile(port, &dlg, c.fileFlag, path), 0);
        const std::vector<std::string> log = Log();
        EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.starts_with(c.line); }))
            << Shown();
        EXPECT_TRUE(simLoader->Frames().empty());
        // `relay` is the fixture's simulated relay here; in tests that loop over kRelays the loop
        // variable of that name hides it. An empty transcript shows that not even a firmware
        // command went out.
        EXPECT_EQ(relay->Transcript().Received(), "");
        EXPECT_EQ(simLoader->Mode(), kModeFirmware);
    }
    EXPECT_EQ(loader.SendFlashFile(port, &dlg, true, temp.File("missing.txt")), 0);
    EXPECT_TRUE(simLoader->Frames().empty());
    EXPECT_EQ(relay->Transcript().Received(), "");
}

// Send Font and Send File may run with no file loaded: the Q47 has a loader of its own, the first
// generation needs the RAM loader of a file and used to stop in its boot code without a reason.
TEST_F(FlashFiles, WithoutALoaderFileOnlyTheQ47TakesAnObjectAndTheFirstGenerationSaysWhy)
{
    for (const RelayCase& relay : kRelays) {
        SCOPED_TRACE(relay.fixture);
        // Load is left out on purpose, so the loader has no file in either round.
        Start(relay.fixture, Line::Pty);
        dlg.ClearLog();
        const QString file = Write(QStringLiteral("plain/report.txt"), Pattern(0x800, 8));
        EXPECT_EQ(loader.SendFlashFile(port, &dlg, true, file), relay.q47 ? 1 : 0) << Shown();
        EXPECT_EQ(Logged("LOADER NOT STARTED: NO LOADER DATA"), !relay.q47);
        // The fixture holds three files already: "low.txt", "notes.txt" and the one with the
        // hostile name.
        EXPECT_EQ(Names(relay, "file").size(), relay.q47 ? 4u : 3u);
        EXPECT_EQ(simLoader->Count(kLoaderWriteMemory) > 0, relay.q47) << "nothing written without a loader";
        port.Close();
    }
}

TEST_F(FlashFiles, AFilesObjectIsNamedByThePartAfterItsLastSeparator)
{
    const RelayCase& relay = kRelays[0];
    InLoader(relay);
    const std::pair<QString, std::string> kNames[] = {
        {"names/C:\\work\\report.txt", "report.txt"},
        {"names/d:notes.txt", "notes.txt"},
        {"names/sub/plain.bin", "plain.bin"},
    };
    // Steps of 0x20000 lead from `top` - 0x30000 to - 0x50000 and - 0x70000, each an erased
    // sector, so no write meets an object of the fixture or of the round before.
    uint32_t address = relay.top - 0x30000;
    for (const auto& [path, name] : kNames) {
        ASSERT_EQ(loader.WriteFlashFile(port, &dlg, Write(path, Pattern(0x400, 6)), address, true), 1) << name;
        uint32_t size = 0;
        std::string read;
        EXPECT_EQ(loader.ReadFileInfo(port, &dlg, address, size, read), 1);
        EXPECT_EQ(read, name);
        // The size read back includes the header: 0x400 + 268 = 1292 bytes.
        EXPECT_EQ(size, 0x400u + 268);
        EXPECT_EQ(sim::SectorKind(*simLoader, address), "file");
        address -= 0x20000;
    }
}

TEST_F(FlashFiles, AFileTooBigForAnyFreeRunIsNotWritten)
{
    InLoader(kRelays[0]);
    const QString path = Write(QStringLiteral("big.bin"), Pattern(100 * 1024, 4));
    // Address 0 leaves the choice of place to the search, unlike the fixed addresses in the test
    // above. The first generation's free sectors stand singly, so 100 KB finds no room.
    EXPECT_EQ(loader.WriteFlashFile(port, &dlg, path, 0, true), 0);
    EXPECT_TRUE(Logged("FLASH FULL"));
    EXPECT_TRUE(simLoader->FramesOf(kLoaderBurnBuffer).empty());
}

class LanguagePacketSend : public FlashFiles {
protected:
    // A packet of the Finnish fixture text and some hundreds of further items, made with the
    // loader section and program header of the first generation's update file.
    void LoadPacket()
    {
        Load("gen1-update.zef");
        LanguagePacketData record;
        ASSERT_EQ(loader.ReadLanguageTextFile(TestDataPath("loader/finnish_1.2_UTF8.txt"), record, true, false), 1);
        for (int i = 0; i < 400; ++i) {
            const std::string n = std::to_string(i);
            record.AddItem("Stage" + n, "Porrasaste " + n + " laukaisu", "Porras " + n, "", true);
        }
        record.SetLanguageName("Suomi");
        record.SetVersion("1.2");
        record.flashAddress = LanguagePacketData::kDefaultFlashAddress;
        const QString path = temp.File("finnish.zlf");
        {
            // The inner block closes the file at its end, which writes out buffered bytes before
            // LoadFirmwareFile reads the same path.
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::ReadWrite | QIODevice::Truncate));
            ASSERT_EQ(loader.WriteLanguagePacketFile(&out, record, {2026, 12, 27, 9, 5}), 1);
        }
        // From here the packet is the loaded file in place of the update, and SendLanguagePacket
        // sends what is loaded.
        ASSERT_EQ(loader.LoadFirmwareFile(path), 1) << loader.LoadError();
    }
};

TEST_F(LanguagePacketSend, OldPacketsGoAndTheNewOneTakesTheFreeSpaceBeforeTheRelayReboots)
{
    for (const RelayCase& relay : kRelays) {
        SCOPED_TRACE(relay.fixture);
        LoadPacket();
        Start(relay.fixture, Line::Pty);
        dlg.ClearLog();
        ASSERT_EQ(loader.SendLanguagePacket(port, &dlg, false), 1) << Shown();
        const std::vector<sim::SimFlashObject> objects = Objects(relay);
        std::vector<sim::SimFlashObject> packets;
        std::copy_if(objects.begin(), objects.end(), std::back_inserter(packets),
                     [](const sim::SimFlashObject& o) { return o.kind == "language"; });
        // Both old packets have to be gone, "Deutsch" as well as "English", and not just the one
        // whose space is reused.
        ASSERT_EQ(packets.size(), 1u);
        EXPECT_EQ(packets[0].name, "Suomi");
        // The packet's 64 KB went to the top, freed by the old packet there.
        EXPECT_EQ(packets[0].address, relay.top - 0x10000);
        for (const char* line : {"/   REMOVING OLD LANGUAGE PACKETS", "SENDING LANGUAGE CODE", "/   BOOTING DEVICE"})
            EXPECT_TRUE(Logged(line)) << line;
        EXPECT_TRUE(Logged(FormatText("REMOVING \"English\" AT 0x%X (80.0 kbytes)", relay.top - 0x20000)));
        // Removing packets must leave the three files of the fixture where they are.
        EXPECT_EQ(Names(relay, "file").size(), 3u);
        EXPECT_EQ(simLoader->Mode(), kModeFirmware);
    }
}

} // namespace
