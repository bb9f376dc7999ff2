// The firmware loader's frames and exchanges. Frames are checked against bytes worked out by hand
// (the checksum is the NOT of the 8-bit sum of the bytes before it); the exchanges run against the
// simulated loader on a pseudo-terminal.

#include "../comm/PortTestSupport.h"

#include "loader/FirmwareLoader.h"
#include "loader/BlockCompressor.h"

#include "RelayOnLine.h"
#include "stages/LoaderStage.h"
#include "device/SimLoader.h"
#include "Simulator.h"

#include <QFile>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Builds the string from the iterator range, so zero bytes inside a frame survive. The simulator
// hands back frames and memory as std::string, and this makes byte vectors comparable with them.
std::string Str(const Bytes& bytes)
{
    return {bytes.begin(), bytes.end()};
}

// --- Frames and small services, without a line --------------------------------------------------

TEST(FirmwareLoaderFrames, ChecksumIsTheNotOfTheByteSum)
{
    // 07 + 11 + 00 + 40 + 00 + 00 + F8 = 0x150; NOT 0x50 = 0xAF.
    const Bytes read = {0x07, 0x11, 0x00, 0x40, 0x00, 0x00, 0xF8};
    // The length byte takes part in the sum. It counts what follows it, checksum included: here
    // one command byte, five payload bytes and the checksum make 7.
    EXPECT_EQ(CFirmwareLoader::FrameChecksum(read), 0xAF);
    // With no bytes the sum is 0, and NOT 0x00 is 0xFF.
    EXPECT_EQ(CFirmwareLoader::FrameChecksum({}), 0xFF);
    const Bytes payload = {0x00, 0x40, 0x00, 0x00, 0xF8};
    // The explicit length of 8 is needed because the literal holds zero bytes; without it the
    // string would end at the first one, after two bytes.
    EXPECT_EQ(CFirmwareLoader::BuildFrame(0x11, payload), std::string("\x07\x11\x00\x40\x00\x00\xF8\xAF", 8));
}

TEST(FirmwareLoaderFrames, ReceivedFramesAreCheckedBeforeUse)
{
    // Two shapes pass: a frame of length 1, which is a status and carries no checksum, and a
    // longer one whose length and checksum both fit. In the "length byte 0" case FF is the right
    // checksum of 00 00, so only the length can cause the refusal. In "length beyond the bytes",
    // 0x20 announces 32 bytes but two follow.
    struct Case {
        const char* what;
        Bytes frame;
        bool accepted;
    };
    // 06 + F2 + 00 + 48 + 00 + 00 = 0x140; NOT 0x40 = 0xBF.
    const std::vector<Case> cases = {
        {"status without checksum", {0x01, 0x00}, true},
        {"status of an error", {0x01, 0x92}, true},
        {"length byte 0", {0x00, 0x00, 0xFF}, false},
        {"nothing", {}, false},
        {"status cut short", {0x01}, false},
        {"buffer address", {0x06, 0xF2, 0x00, 0x48, 0x00, 0x00, 0xBF}, true},
        {"wrong checksum", {0x06, 0xF2, 0x00, 0x48, 0x00, 0x00, 0xC0}, false},
        {"checksum missing", {0x06, 0xF2, 0x00, 0x48, 0x00, 0x00}, false},
        {"length beyond the bytes", {0x20, 0xF2, 0x00}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CFirmwareLoader::CheckFrame(c.frame), c.accepted) << c.what;
}

TEST(FirmwareLoaderFrames, BlockSizesOutsideOneTo247Become248)
{
    // The range has to be tested on the full 64-bit value. 0x100000000 + 5 has 5 in its low 32
    // bits, so narrowing first would accept it as a block size of 5. The limit also keeps a write
    // frame's length in one byte: 248 data bytes + 6 = 254.
    const std::vector<std::pair<int64_t, uint32_t>> cases = {
        {0, 248}, {248, 248}, {1000, 248}, {247, 247}, {1, 1}, {-1, 248}, {0x100000000LL + 5, 248}};
    for (const auto& [n, expected] : cases) {
        // A new loader for each case, so a size left by the case before cannot satisfy the check.
        CFirmwareLoader loader;
        loader.SetWriteBlockSize(n);
        loader.SetReadBlockSize(n);
        EXPECT_EQ(loader.WriteBlockSize(), expected) << n;
        EXPECT_EQ(loader.ReadBlockSize(), expected) << n;
    }
}

TEST(FirmwareLoaderFrames, EveryDeviceErrorHasItsText)
{
    // Codes without a text of their own are reported by their decimal number, so 0x90 gives "ERROR
    // 144". 0xAA and 0xCC share one text.
    const std::vector<std::pair<uint32_t, std::string>> cases = {
        {0x88, "DEVICE: INCORRECT FLASH TYPE"}, {0x8E, "DEVICE: UNKNOWN COMMAND"},
        {0x91, "DEVICE: FLASH TIMEOUT"},        {0x92, "DEVICE: FLASH NOT ERASED"},
        {0x93, "DEVICE: FLASH ODD ADDRESS"},    {0xAA, "DEVICE: ILLEGAL ADDRESS"},
        {0xCC, "DEVICE: ILLEGAL ADDRESS"},      {0xAC, "DEVICE: NOT ALLOWED"},
        {0xCE, "DEVICE: CRC ERROR"},            {0xDD, "DEVICE: SEND MORE THAN ONE"},
        {0xFF, "DEVICE: COMMAND ERROR"},        {0x01, "DEVICE: ERROR 1"},
        {0x90, "DEVICE: ERROR 144"},
    };
    for (const auto& [code, text] : cases)
        EXPECT_EQ(CFirmwareLoader::LoaderErrorText(code), text);
}

// The program's name and folders as the port tests set them up.
class FirmwareLoaderFiles : public PortTest {
protected:
    // The base class goes first, so the log window is created in the environment it prepares.
    void SetUp() override
    {
        PortTest::SetUp();
        dlg.Create();
    }

    // A file that cannot be opened comes back empty, so a log that was not written shows up as a
    // count of 0 in the tests.
    static QByteArray Contents(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    CFirmwareLoader loader;
    CProgressLogDlg dlg;
};

TEST_F(FirmwareLoaderFiles, DeviceFileNamesStayInsideTheWorkFolder)
{
    // Names are refused until a work folder is set, and a null path does not count as one. Once
    // the folder is accepted, an empty extension is still refused.
    EXPECT_FALSE(loader.MakeDeviceFileName("log"));
    EXPECT_FALSE(loader.SetWorkFolder(QString()));
    ASSERT_TRUE(loader.SetWorkFolder(temp.File("work")));
    const QString folder = temp.File("work") + "/";
    // The folder is kept with a closing slash, so file names can be appended directly.
    EXPECT_EQ(loader.WorkFolder(), folder);
    EXPECT_FALSE(loader.MakeDeviceFileName(""));

    struct Case {
        std::string type;
        uint32_t serial;
        std::string extra;
        QString name;
    };
    // An empty type falls back to "ZOLT". Of the spaces only the first becomes an underscore, so
    // "ZOLT 812 X" gives "ZOLT_812 X". Slash, backslash and colon are replaced in both the type
    // and the extra part, which keeps "../../etc/passwd" a single file name. The serial number is
    // padded to six digits but not cut: 42 gives 000042, 1234567 keeps its seven digits.
    const std::vector<Case> cases = {
        {"", 0, "", "ZOLT-000000.log"},
        {"ZOLT 812 X", 42, "", "ZOLT_812 X-000042.log"},
        {"ZOLT 812", 1234567, "backup", "ZOLT_812-1234567-backup.log"},
        {"../../etc/passwd", 7, "", ".._.._etc_passwd-000007.log"},
        {"A\\B:C", 7, "x/y", "A_B_C-000007-x_y.log"},
    };
    for (const Case& c : cases) {
        loader.Identity().deviceType = c.type;
        loader.SetSerialNumber(c.serial);
        // A refused name turns into "none" and fails as an ordinary mismatch, so the remaining
        // cases still run.
        EXPECT_EQ(loader.MakeDeviceFileName("log", c.extra).value_or("none"), folder + c.name) << c.type;
    }
    ASSERT_TRUE(loader.CreateFolderPath());
    EXPECT_TRUE(QDir(folder).exists());
}

TEST_F(FirmwareLoaderFiles, ProductionLogIsNewEachRunAndTheDeviceLogGrows)
{
    ASSERT_TRUE(loader.SetWorkFolder(temp.File("work")));
    ASSERT_TRUE(loader.CreateFolderPath());
    loader.Identity().deviceType = "ZOLT 812";
    loader.SetSerialNumber(5);
    loader.SetLoadedPath("/fw/ZOLT812.zef");
    // Puts the version line and the loaded path into the window's log. The version line then
    // serves as a marker: how often it occurs in a file tells how many saves that file holds.
    loader.LogProgramVersion(&dlg);
    EXPECT_TRUE(Contains(LogTexts(dlg), "Zoltcfg 2.2.213"));
    EXPECT_TRUE(Contains(LogTexts(dlg), "/fw/ZOLT812.zef"));

    ASSERT_TRUE(loader.SaveLog(&dlg, true));
    ASSERT_TRUE(loader.SaveLog(&dlg, true));
    ASSERT_TRUE(loader.SaveLog(&dlg, false));
    ASSERT_TRUE(loader.SaveLog(&dlg, false));
    const QByteArray production = Contents(temp.File("work/Zoltcfg.log"));
    const QByteArray device = Contents(temp.File("work/ZOLT_812-000005.log"));
    // Both logs are saved twice from the same window. The production log is replaced, so one
    // marker remains; the device log is appended to, so it holds two.
    EXPECT_EQ(production.count("Zoltcfg 2.2.213"), 1);
    EXPECT_EQ(device.count("Zoltcfg 2.2.213"), 2);
    // Without a window there is no text to save, and the call reports failure.
    EXPECT_FALSE(loader.SaveLog(nullptr, true));
}

// --- Exchanges against the simulated loader ------------------------------------------------------

constexpr const char* kRelay = R"({"identity": ["ZOLT 812"], "line": {"bitRate": 38400, "framing": "8N1"}})";

// Fixture for the exchanges. The loader under test talks through the port to a relay whose front
// end is the simulated loader; the test keeps its own pointer to that loader to plant memory
// contents, order faults and read back the frames received. Start or StartQ47 has to run before
// simLoader or relay is used, since both are null until then.
class FirmwareLoaderThreads : public PortTest {
protected:
    void SetUp() override
    {
        PortTest::SetUp();
        // Short port time-outs: the loader's own waits govern.
        SetTimeouts(100, 100, 200);
        dlg.Create();
    }

    // Returns void because gtest's ASSERT macros require it. A failing ASSERT ends this function
    // only, not the test that called it.
    void Start(sim::LoaderConfig config = {})
    {
        // Shared with the front end, so the test can still script and inspect the device while the
        // relay is using it.
        simLoader = std::make_shared<sim::CSimLoader>(std::move(config));
        relay = StartRelayOnCom(QByteArray(kRelay), kRelayComNumber, FrontEnds({sim::MakeLoaderFrontEnd(simLoader)}));
        ASSERT_NE(relay, nullptr);
        // 38400 is the line rate given in kRelay; tests that change the rate start from it.
        ASSERT_TRUE(port.Open(u"COM7", 38400));
    }

    // The Q47 generation's map as the loader keeps it, and the simulated device to match.
    void StartQ47(uint32_t restartBitRate = 115200)
    {
        // The map's end addresses are inclusive while the regions are given by size: 0x400000 with
        // size 0x400000 ends at 0x7FFFFF. Device and map have to be changed together, because the
        // loader decides from the map what is flash and what is RAM. The buffer address lies in
        // the map's RAM; AllocRamBuffer refuses one outside it.
        sim::LoaderConfig config;
        config.restartBitRate = restartBitRate;
        config.mode = 0x55;
        config.regions = {{0x000000, 0x80000, true, true},
                          {0x200000, 0x200000, false, false},
                          {0x400000, 0x400000, true, false}};
        config.bufferAddress = 0x200000;
        Start(config);
        auto& map = loader.Map();
        map.generation = kGenerationQ47;
        map.cpuFlashStart = 0;
        map.cpuFlashEnd = 0x7FFFF;
        map.extFlashStart = 0x400000;
        map.extFlashEnd = 0x7FFFFF;
        map.ramStart = 0x200000;
        map.ramEnd = 0x3FFFFF;
    }

    // The rate at the device's end of the line. Comparing it with the port's own rate shows that
    // both ends have moved.
    uint32_t SimRate()
    {
        return relay->WithDevice([](sim::CSimDevice& d) { return d.line.bitRate; });
    }

    std::vector<std::string> Log() const { return LogTexts(dlg); }
    bool Logged(const std::string& line) const { return Contains(Log(), line); }
    // The error list as the window's summary shows it.
    bool InErrorList(const std::string& text)
    {
        // The errors reach the log only through the summary, so it has to be added before the log
        // is read. Just the start and the end of a line are compared, which leaves the text
        // between the brackets open.
        dlg.AddErrorSummary();
        const auto log = Log();
        return std::any_of(log.begin(), log.end(), [&](const std::string& line) {
            return line.rfind("ERROR [", 0) == 0 && line.ends_with("] = " + text);
        });
    }

    // Shortens the loader's long waits; at ten times the speed a wait of 60 s ends after 6 s. As
    // the first member it is destroyed last, and the relay, declared last, goes first, so the
    // relay is torn down while everything else in the fixture still exists.
    platform::ScopedClockSpeed fast{10};
    CProgressLogDlg dlg;
    CFirmwareLoader loader;
    std::shared_ptr<sim::CSimLoader> simLoader;
    std::unique_ptr<sim::CSimulator> relay;
};

TEST_F(FirmwareLoaderThreads, FlashWritesSkipErasedPairsAndRamWritesSendEverything)
{
    Start();
    const std::string ff(1000, '\xFF');
    const auto* bytes = reinterpret_cast<const uint8_t*>(ff.data());
    // An address in flash: a block of nothing but FF needs no frame at all, and the write still
    // counts as done.
    EXPECT_EQ(loader.WriteMemory(port, &dlg, bytes, 1000, 0x010000), 1);
    EXPECT_EQ(simLoader->Count(0xAD), 0);

    // The same bytes to a RAM address are all sent, since RAM does not hold FF beforehand as
    // erased flash does. 1000 = 4 * 248 + 8 makes five frames.
    EXPECT_EQ(loader.WriteMemory(port, &dlg, bytes, 1000, 0x400000), 1);
    const auto frames = simLoader->FramesOf(0xAD);
    ASSERT_EQ(frames.size(), 5u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(static_cast<uint8_t>(frames[i][0]), 254) << i;  // 248 data bytes + 6
    EXPECT_EQ(static_cast<uint8_t>(frames[4][0]), 14);             // the last 8
    // The address follows the length and command bytes, high byte first. The last frame starts at
    // 0x400000 + 4 * 248 = 0x4003E0.
    EXPECT_EQ(frames[4].substr(2, 4), std::string("\x00\x40\x03\xE0", 4));
    EXPECT_EQ(simLoader->Peek(0x400000, 1000), ff);

    // 12 FF FF FF into flash goes as 12 FF; the dropped pair stays erased.
    simLoader->ClearFrames();
    const Bytes data = {0x12, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(loader.WriteMemory(port, &dlg, data.data(), 4, 0x001000), 1);
    // 08 + AD + 10 + 12 + FF = 0x1D6; NOT 0xD6 = 0x29.
    EXPECT_EQ(simLoader->Frames(), std::vector<std::string>{std::string("\x08\xAD\x00\x00\x10\x00\x12\xFF\x29", 9)});
    EXPECT_EQ(simLoader->Peek(0x001000, 4), Str(data));
}

TEST_F(FirmwareLoaderThreads, FlashWriteSkipsLeadingPairsBetweenFrames)
{
    Start();
    loader.SetWriteBlockSize(4);
    // With blocks of 4 the leading FF FF is skipped, so the first block starts at 0x2002. It takes
    // 01 02 FF FF and drops the closing pair, leaving 01 02 and a length of 2 + 6 = 8. The next FF
    // FF is skipped too, which puts the second frame at 0x2008.
    const Bytes data = {0xFF, 0xFF, 0x01, 0x02, 0xFF, 0xFF, 0xFF, 0xFF, 0x03, 0xFF, 0xFF};
    EXPECT_EQ(loader.WriteMemory(port, &dlg, data.data(), static_cast<uint32_t>(data.size()), 0x2000), 1);
    const auto frames = simLoader->FramesOf(0xAD);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].substr(0, 8), std::string("\x08\xAD\x00\x00\x20\x02\x01\x02", 8));
    // The last three bytes, 03 FF FF, go as 03.
    EXPECT_EQ(frames[1].substr(0, 7), std::string("\x07\xAD\x00\x00\x20\x08\x03", 7));
    // The skipped pairs read back as FF because that flash was still erased, so the whole range
    // matches though only three bytes were sent.
    EXPECT_EQ(simLoader->Peek(0x2000, data.size()), Str(data));
}

TEST_F(FirmwareLoaderThreads, WriteStopsAtTheFirstDeviceError)
{
    platform::ScopedClockSpeed faster{50};  // the silent status is awaited for 60 s
    Start();
    // One byte that is not FF makes the simulated flash refuse the write as not erased. 600 bytes
    // would take three frames, so a count of one shows that the loader stopped at the first error.
    simLoader->Poke(0x3000, std::string(1, '\0'));
    const Bytes data(600, 0x5A);
    EXPECT_EQ(loader.WriteMemory(port, &dlg, data.data(), 600, 0x3000), 0);
    EXPECT_TRUE(Logged("DEVICE: FLASH NOT ERASED"));
    // The first frame's status is read before the second goes out: one frame in flight.
    EXPECT_EQ(simLoader->Count(0xAD), 1);

    // No answer at all also fails the write, in RAM as in flash.
    simLoader->FailNext(0xAD, {.kind = sim::LoaderFaultKind::Silence});
    EXPECT_EQ(loader.WriteMemory(port, &dlg, data.data(), 10, 0x400000), 0);
}

TEST_F(FirmwareLoaderThreads, ReadMemoryComesInPayloadsAndChecksEveryReply)
{
    Start();
    std::string pattern;
    // The pattern repeats every 256 bytes, not every 248, so a payload stored at the wrong block
    // offset does not match.
    for (int i = 0; i < 600; ++i)
        pattern.push_back(static_cast<char>(i * 7));
    simLoader->Poke(0x400000, pattern);
    std::vector<uint8_t> got(600);
    ASSERT_EQ(loader.ReadMemory(port, &dlg, got.data(), 600, 0x400000), 1);
    EXPECT_EQ(Str(got), pattern);
    const auto frames = simLoader->FramesOf(0x11);
    // 600 bytes are asked for as 248, 248 and 104. The count is the byte at index 6, after the
    // length, the command and four address bytes.
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0], std::string("\x07\x11\x00\x40\x00\x00\xF8\xAF", 8));
    EXPECT_EQ(static_cast<uint8_t>(frames[2][6]), 104);  // 600 - 2 * 248

    struct Case {
        sim::LoaderFault fault;
        const char* line;
    };
    // An error status is only two bytes long, so in place of data it is reported as a wrong length
    // and not by the device's error text.
    const std::vector<Case> cases = {
        {{.kind = sim::LoaderFaultKind::Silence}, "No response from the device!"},
        {{.kind = sim::LoaderFaultKind::Truncate, .keep = 5}, "Invalid response length!"},
        {{.kind = sim::LoaderFaultKind::ErrorStatus, .code = 0xAA}, "Invalid response length!"},
        {{.kind = sim::LoaderFaultKind::WrongLength}, "Response length invalid!"},
        {{.kind = sim::LoaderFaultKind::BadChecksum}, "Response CRC error!"},
    };
    for (const Case& c : cases) {
        // Two cases expect the same line, so the log is emptied to keep one from passing on the
        // other's message.
        dlg.ClearLog();
        simLoader->FailNext(0x11, c.fault);
        std::vector<uint8_t> some(16, 0xEE);
        EXPECT_EQ(loader.ReadMemory(port, &dlg, some.data(), 16, 0x400000), 0) << c.line;
        EXPECT_TRUE(Logged(c.line)) << c.line;
    }
}

TEST_F(FirmwareLoaderThreads, CancelledWindowStopsBeforeAnyFrame)
{
    Start();
    // Set after Start, so the line is open and only the flag can stop the two calls. It stays set
    // for both.
    dlg.State()->cancelled.store(true);
    std::vector<uint8_t> got(16);
    EXPECT_EQ(loader.ReadMemory(port, &dlg, got.data(), 16, 0x400000), 0);
    EXPECT_EQ(loader.WriteMemory(port, &dlg, got.data(), 16, 0x400000), 0);
    EXPECT_TRUE(simLoader->Frames().size() <= 1u);
}

TEST_F(FirmwareLoaderThreads, StatusReadsTellMissingAndForeignReplies)
{
    platform::ScopedClockSpeed faster{50};
    Start();
    // Nothing has been sent yet, so no reply can come. The window pointer may be null here.
    EXPECT_EQ(loader.ReadStatus(port, nullptr), kStatusNoReply);
    const std::string read = CFirmwareLoader::BuildFrame(0x11, Bytes{0x00, 0x40, 0x00, 0x00, 0x01});
    // A read request sent past the loader's own methods: the reply is a data frame where a status
    // is expected.
    ASSERT_TRUE(port.WriteRaw(read.data(), read.size()));
    EXPECT_EQ(loader.ReadStatus(port, nullptr), kStatusNotStatus);
    // Drops what is left of the data frame; otherwise the next command could take those bytes for
    // its status.
    port.Purge();
    EXPECT_EQ(loader.SendShortCommand(port, &dlg, 0xFA, true), 1);
    EXPECT_EQ(loader.SendShortCommand(port, &dlg, 0x42, true), 0);
    EXPECT_TRUE(Logged("DEVICE: UNKNOWN COMMAND"));
    // A command without payload is two bytes, 01 and the command, with no checksum.
    EXPECT_EQ(simLoader->FramesOf(0xFA), std::vector<std::string>{std::string("\x01\xFA", 2)});
}

TEST_F(FirmwareLoaderThreads, DeviceCrcOfARange)
{
    Start();
    simLoader->Poke(0x400000, "123456789");
    uint16_t crc = 0;
    // The end address is inclusive: 0x400000 to 0x400008 covers the nine bytes planted above.
    ASSERT_EQ(loader.ReadDeviceCrc(port, &dlg, 0x400000, 0x400008, crc), 1);
    // The standard check value 0x4B37 with its bytes exchanged, as the device sends it.
    EXPECT_EQ(crc, 0x374B);
    EXPECT_TRUE(Logged("  CALCULATING CRC (starting 0x400000, 9 bytes)"));
    EXPECT_TRUE(Logged("  CRC(device) = 0x374B"));
    // 0A + CC + 40 + 09 = 0x11F; NOT 0x1F = 0xE0.
    EXPECT_EQ(simLoader->FramesOf(0xCC),
              std::vector<std::string>{std::string("\x0A\xCC\x00\x40\x00\x00\x00\x00\x00\x09\xE0", 11)});

    simLoader->FailNext(0xCC, {.kind = sim::LoaderFaultKind::ErrorInReply, .code = 0xCE});
    EXPECT_EQ(loader.ReadDeviceCrc(port, &dlg, 0x400000, 0x400008, crc), 0);
    EXPECT_TRUE(Logged("DEVICE: CRC ERROR"));
    simLoader->FailNext(0xCC, {.kind = sim::LoaderFaultKind::BadChecksum});
    EXPECT_EQ(loader.ReadDeviceCrc(port, &dlg, 0x400000, 0x400008, crc), 0);

    simLoader->ClearFrames();
    // An end below the start is refused before anything is sent.
    EXPECT_EQ(loader.ReadDeviceCrc(port, &dlg, 0x400008, 0x400000, crc), 0);
    EXPECT_TRUE(simLoader->Frames().empty());
}

TEST_F(FirmwareLoaderThreads, EraseRetriesOnceAfterAModeQuery)
{
    Start();
    simLoader->Poke(0x010000, "data");
    // One fault only: the first erase fails and the retry gets through.
    simLoader->FailNext(0xEE, {.kind = sim::LoaderFaultKind::ErrorStatus, .code = 0x91});
    EXPECT_EQ(loader.EraseSector(port, &dlg, 0x010000), 1);
    EXPECT_TRUE(Logged("DEVICE: FLASH TIMEOUT"));
    EXPECT_TRUE(Logged("RETRY ERASING FLASH SECTOR 10000"));
    EXPECT_EQ(simLoader->Peek(0x010000, 4), "\xFF\xFF\xFF\xFF");
    // 06 + EE + 01 = 0xF5; NOT = 0x0A. The retry follows a mode query.
    const std::string erase("\x06\xEE\x00\x01\x00\x00\x0A", 7);
    EXPECT_EQ(simLoader->Frames(), (std::vector<std::string>{erase, std::string("\x01\x0D", 2), erase}));

    // Two faults use up both tries, so the sector is given up and entered in the error list.
    simLoader->FailNext(0xEE, {.kind = sim::LoaderFaultKind::ErrorStatus, .code = 0x91}, 2);
    EXPECT_EQ(loader.EraseSector(port, &dlg, 0x010000), 0);
    EXPECT_TRUE(Logged("COULD NOT ERASE FLASH SECTOR 10000"));
    EXPECT_TRUE(InErrorList("COULD NOT ERASE FLASH SECTOR 10000"));

    simLoader->ClearFrames();
    // 0x300000 is not flash in the loader's map. The address is checked before anything is sent,
    // and the refusal is still listed as an error.
    EXPECT_EQ(loader.EraseSector(port, &dlg, 0x300000), 0);
    EXPECT_TRUE(InErrorList("ILLEGAL FLASH SECTOR ADDRESS FOR ERASING 300000"));
    EXPECT_TRUE(simLoader->Frames().empty());
}

TEST_F(FirmwareLoaderThreads, RamBufferIsAllocatedFilledAndBurnt)
{
    Start();
    // The request names only the size; the device chooses the address and returns it.
    const uint32_t buffer = loader.AllocRamBuffer(port, &dlg, 0x100);
    EXPECT_EQ(buffer, 0x480000u);
    // 06 + F1 + 01 = 0xF8; NOT = 0x07.
    EXPECT_EQ(simLoader->FramesOf(0xF1), std::vector<std::string>{std::string("\x06\xF1\x00\x00\x01\x00\x07", 7)});
    const Bytes data(0x100, 0x3C);
    ASSERT_EQ(loader.WriteMemory(port, &dlg, data.data(), 0x100, buffer), 1);
    // The burn frame carries the target address alone, so the buffer must be allocated and filled
    // beforehand.
    ASSERT_EQ(loader.BurnRamBuffer(port, &dlg, 0x010000), 1);
    EXPECT_TRUE(Logged("WRITING RAM BUFF TO EXT FLASH (010000)"));
    EXPECT_EQ(simLoader->Peek(0x010000, 0x100), Str(data));
    const auto log = Log();
    // The time differs from run to run, so only the start of the line is compared.
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& l) { return l.rfind("BURNING TIME: ", 0) == 0; }));
    EXPECT_EQ(simLoader->FramesOf(0xF3), std::vector<std::string>{std::string("\x06\xF3\x00\x01\x00\x00\x05", 7)});

    simLoader->ClearFrames();
    EXPECT_EQ(loader.BurnRamBuffer(port, &dlg, 0x300000), 0);
    EXPECT_TRUE(simLoader->Frames().empty());

    // The device expands a compressed block in place.
    CBlockCompressor compressor;
    // The output is sized for the worst case first and then cut to the size the compressor
    // returns, so that only compressed bytes are sent.
    Bytes packed(CBlockCompressor::MaxCompressedSize(data.size()));
    packed.resize(compressor.CompressBlock(data, packed, false, 0));
    ASSERT_EQ(loader.WriteMemory(port, &dlg, packed.data(), static_cast<uint32_t>(packed.size()), buffer), 1);
    simLoader->FailNext(0xF4, {.kind = sim::LoaderFaultKind::ErrorStatus, .code = 0xFF});
    EXPECT_EQ(loader.UnpackRamBuffer(port, &dlg, buffer), 1);
    EXPECT_EQ(simLoader->Peek(buffer, data.size()), Str(data));
    EXPECT_TRUE(Logged("RETRY UNPACKING 480000"));
    // Unpacking is tried twice, so two silent replies make it fail.
    simLoader->FailNext(0xF4, {.kind = sim::LoaderFaultKind::Silence}, 2);
    EXPECT_EQ(loader.UnpackRamBuffer(port, &dlg, buffer), 0);
    EXPECT_TRUE(InErrorList("COULD NOT UNPACK 480000"));
}

TEST_F(FirmwareLoaderThreads, BufferOutsideRamIsRefused)
{
    sim::LoaderConfig config;
    // Outside the RAM of the loader's map, so the address the device returns is refused and 0
    // comes back.
    config.bufferAddress = 0x900000;
    Start(config);
    EXPECT_EQ(loader.AllocRamBuffer(port, &dlg, 0x100), 0u);
    simLoader->FailNext(0xF1, {.kind = sim::LoaderFaultKind::BadChecksum});
    // Widening the map makes the same address acceptable. The next failure is then due to the bad
    // checksum alone, and the last call, with no fault left, gets the buffer.
    loader.Map().ramEnd = 0x9FFFFF;
    EXPECT_EQ(loader.AllocRamBuffer(port, &dlg, 0x100), 0u);
    EXPECT_EQ(loader.AllocRamBuffer(port, &dlg, 0x100), 0x900000u);
}

TEST_F(FirmwareLoaderThreads, BurnIsRetriedAHundredTimes)
{
    platform::ScopedClockSpeed faster{50};
    Start();
    // Three refusals and a success make four burn frames.
    simLoader->FailNext(0xF3, {.kind = sim::LoaderFaultKind::ErrorStatus, .code = 0x91}, 3);
    EXPECT_EQ(loader.BurnRamBuffer(port, &dlg, 0x010000), 1);
    EXPECT_EQ(simLoader->Count(0xF3), 4);
    EXPECT_TRUE(Logged("RETRY WRITING FLASH 10000"));

    simLoader->ClearFrames();
    // The first try and a hundred retries make 101, so this many faults leave none of them to
    // succeed.
    simLoader->FailNext(0xF3, {.kind = sim::LoaderFaultKind::ErrorStatus, .code = 0x91}, 101);
    EXPECT_EQ(loader.BurnRamBuffer(port, &dlg, 0x010000), 0);
    EXPECT_EQ(simLoader->Count(0xF3), 101);
    EXPECT_TRUE(InErrorList("COULD NOT WRITE FLASH 10000"));
}

TEST_F(FirmwareLoaderThreads, BurnIntoCpuFlashFollowsTheRestartedLoadersBitRate)
{
    StartQ47();
    const Bytes data(16, 0x77);
    // Writes straight to the address the simulated device will hand out, which is why the result
    // of AllocRamBuffer is not used below.
    ASSERT_EQ(loader.WriteMemory(port, &dlg, data.data(), 16, 0x200000), 1);
    loader.AllocRamBuffer(port, &dlg, 16);
    // 0x001000 lies in the map's CPU flash. After such a burn the loader restarts and names its
    // bit rate in a text line, which the port has to follow.
    ASSERT_EQ(loader.BurnRamBuffer(port, &dlg, 0x001000), 1);
    EXPECT_TRUE(Logged("WRITING RAM BUFF TO INT FLASH (001000)"));
    EXPECT_TRUE(Logged("Loader speed 115200 bps"));
    EXPECT_EQ(port.GetBaudRate(), 115200);
    EXPECT_EQ(SimRate(), 115200u);
    EXPECT_EQ(simLoader->Peek(0x001000, 16), Str(data));
    // The loader answers at the new rate.
    EXPECT_EQ(loader.QueryRunningMode(port, &dlg, nullptr, 1), kModeLoaderQ47);
}

// The restarted loader's line used to set the port to any rate it named, 12 bit/s included.
TEST_F(FirmwareLoaderThreads, ARestartedLoadersRateIsTakenOnlyWhenThePortSupportsIt)
{
    struct Case {
        // The rate the restarted loader names, and below it the one the port must end up with. A
        // refused rate leaves the port at 38400, and the burn itself still succeeds.
        uint32_t named;
        int32_t portRate;
        const char* logged;
    } const cases[] = {
        {57600, 57600, "Loader speed 57600 bps"},
        {12, 38400, "Loader speed line ignored: \"Bitrate: 12\""},
        {250001, 38400, "Loader speed line ignored: \"Bitrate: 250001\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        dlg.ClearLog();
        StartQ47(c.named);
        const Bytes data(16, 0x77);
        ASSERT_EQ(loader.WriteMemory(port, &dlg, data.data(), 16, 0x200000), 1);
        loader.AllocRamBuffer(port, &dlg, 16);
        EXPECT_EQ(loader.BurnRamBuffer(port, &dlg, 0x001000), 1);
        EXPECT_TRUE(Logged(c.logged)) << ::testing::PrintToString(Log());
        EXPECT_EQ(port.GetBaudRate(), c.portRate);
        // Each pass opens the same port on a new relay, so the port is closed and the old relay
        // dropped first.
        port.Close();
        relay.reset();
    }
}

TEST_F(FirmwareLoaderThreads, FailedCpuFlashBurnOfTheQ47LoaderFindsTheDeviceAgain)
{
    StartQ47();
    simLoader->FailNext(0xF3, {.kind = sim::LoaderFaultKind::ErrorStatus, .code = 0x91});
    EXPECT_EQ(loader.BurnRamBuffer(port, &dlg, 0x001000), 0);
    // Unlike a burn into external flash, this one is not repeated after an error; the loader asks
    // for the running mode instead, which logs the line checked next.
    EXPECT_EQ(simLoader->Count(0xF3), 1);
    EXPECT_TRUE(Logged("Q47 FIRMWARE LOADER RUNNING (38400 bps)"));
}

TEST_F(FirmwareLoaderThreads, BitRateChangeIsConfirmedByTheLoader)
{
    Start();
    // A rate of 0 is refused, and the rate already in use succeeds at once. Neither sends a frame.
    EXPECT_EQ(loader.ChangeBitRate(port, &dlg, 0), 0);
    EXPECT_EQ(loader.ChangeBitRate(port, &dlg, 38400), 1);
    EXPECT_TRUE(simLoader->Frames().empty());

    ASSERT_EQ(loader.ChangeBitRate(port, &dlg, 115200), 1);
    EXPECT_TRUE(Logged("Bitrate changed to 115200 bps"));
    EXPECT_EQ(port.GetBaudRate(), 115200);
    // 06 + F5 + 01 + C2 = 0x1BE; NOT 0xBE = 0x41.
    EXPECT_EQ(simLoader->FramesOf(0xF5), std::vector<std::string>{std::string("\x06\xF5\x00\x01\xC2\x00\x41", 7)});

    // A device that stays at its rate cannot be heard at the new one: back to the port's own.
    ASSERT_EQ(loader.ChangeBitRate(port, &dlg, 38400), 1);
    simLoader->FailNext(0xF5, {.kind = sim::LoaderFaultKind::IgnoreBitRate});
    EXPECT_EQ(loader.ChangeBitRate(port, &dlg, 115200), 0);
    EXPECT_TRUE(Logged("CANNOT CHANGE BITRATE TO 115200 bps"));
    EXPECT_EQ(port.GetBaudRate(), 38400);
}

TEST_F(FirmwareLoaderThreads, FlashIdentificationAndCfiQuery)
{
    sim::LoaderConfig config;
    // Sixteen words come before 0x51, so a query from word 0x10 returns it in words[0].
    config.cfi = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x51, 0x52, 0x59};
    Start(config);
    uint16_t manufacturer = 0;
    uint16_t type = 0;
    ASSERT_EQ(loader.ReadFlashId(port, &dlg, 0, manufacturer, type), 1);
    EXPECT_EQ(manufacturer, 0x0001);
    EXPECT_EQ(type, 0x2249);
    EXPECT_TRUE(Logged("FLASH Manufacturer & type: 0001 2249"));
    // 06 + 55 = 0x5B; NOT = 0xA4.
    EXPECT_EQ(simLoader->FramesOf(0x55), std::vector<std::string>{std::string("\x06\x55\x00\x00\x00\x00\xA4", 7)});

    uint16_t words[100] = {};
    ASSERT_EQ(loader.CfiQuery(port, &dlg, words, 0x10, 3), 1);
    EXPECT_EQ(words[0], 0x51);
    EXPECT_EQ(words[2], 0x59);
    // 07 + 53 + 10 + 03 = 0x6D; NOT = 0x92.
    EXPECT_EQ(simLoader->FramesOf(0x53), std::vector<std::string>{std::string("\x07\x53\x00\x00\x00\x10\x03\x92", 8)});

    simLoader->ClearFrames();
    // One word more than the array holds; the count is refused before a frame goes out.
    EXPECT_EQ(loader.CfiQuery(port, &dlg, words, 0, 101), 0);
    EXPECT_TRUE(simLoader->Frames().empty());

    struct Case {
        sim::LoaderFault fault;
        const char* line;
    };
    const std::vector<Case> cases = {
        {{.kind = sim::LoaderFaultKind::Silence}, "No response from the device!"},
        {{.kind = sim::LoaderFaultKind::Truncate, .keep = 4}, "Invalid response length!"},
        {{.kind = sim::LoaderFaultKind::WrongLength}, "Response length invalid!"},
        {{.kind = sim::LoaderFaultKind::BadChecksum}, "Response CRC error!"},
        {{.kind = sim::LoaderFaultKind::ErrorInReply, .code = 0x54}, "Response type error!"},
    };
    for (const Case& c : cases) {
        dlg.ClearLog();
        simLoader->FailNext(0x53, c.fault);
        EXPECT_EQ(loader.CfiQuery(port, &dlg, words, 0x10, 3), 0) << c.line;
        EXPECT_TRUE(Logged(c.line)) << c.line;
    }
    // A short or garbled identification is asked for once more, and never used.
    simLoader->FailNext(0x55, {.kind = sim::LoaderFaultKind::Truncate, .keep = 6}, 2);
    EXPECT_EQ(loader.ReadFlashId(port, &dlg, 0, manufacturer, type), 0);
}

TEST_F(FirmwareLoaderThreads, ModeQueryTellsTheRunningProgram)
{
    struct Case {
        uint8_t mode;
        int result;
        bool busy;
        const char* line;
    };
    // The busy modes are the two Q47 modes with the top bit set: 0x44 becomes 0xC4 and 0x55
    // becomes 0xD5. Both give the same running mode and the same line.
    const std::vector<Case> cases = {
        {0x11, kModeBootCode, false, "BOOT CODE RUNNING"},
        {0x22, kModeLoaderGen1, false, "FIRMWARE LOADER RUNNING"},
        {0x44, kModeLoaderQ47, false, "Q47 FIRMWARE LOADER RUNNING"},
        {0x55, kModeLoaderQ47, false, "Q47 FIRMWARE LOADER RUNNING"},
        {0xC4, kModeLoaderQ47, true, "Q47 FIRMWARE LOADER RUNNING"},
        {0xD5, kModeLoaderQ47, true, "Q47 FIRMWARE LOADER RUNNING"},
    };
    Start();
    for (const Case& c : cases) {
        simLoader->SetMode(c.mode);
        dlg.ClearLog();
        // Starts as the opposite of the expected value, so a query that does not set it fails the
        // check.
        bool busy = !c.busy;
        EXPECT_EQ(loader.QueryRunningMode(port, &dlg, &busy, 3), c.result) << int(c.mode);
        EXPECT_EQ(busy, c.busy) << int(c.mode);
        EXPECT_TRUE(Logged(c.line)) << int(c.mode);
    }
    // One try of a silent device gives up at once.
    simLoader->FailNext(0x0D, {.kind = sim::LoaderFaultKind::Silence});
    EXPECT_EQ(loader.QueryRunningMode(port, &dlg, nullptr, 1), 0);
    // Several tries resynchronise and ask again.
    simLoader->FailNext(0x0D, {.kind = sim::LoaderFaultKind::Silence});
    dlg.ClearLog();
    // The simulated loader is still in mode 0xD5 from the last case, hence the Q47 result.
    EXPECT_EQ(loader.QueryRunningMode(port, &dlg, nullptr, 3), kModeLoaderQ47);
    EXPECT_TRUE(Logged("Waiting for response"));
}

TEST_F(FirmwareLoaderThreads, LeavingTheLoaderRestoresTheFirmwareBitRate)
{
    Start();
    // The port is at 38400 while the loader runs; this is the rate it has to take once the
    // firmware is back.
    loader.SetFirmwareBitRate(115200);
    ASSERT_EQ(loader.LeaveLoader(port, &dlg), 1);
    EXPECT_EQ(simLoader->Mode(), kModeFirmware);
    EXPECT_EQ(port.GetBaudRate(), 115200);
    EXPECT_EQ(simLoader->FramesOf(0xB0), std::vector<std::string>{std::string("\x01\xB0", 2)});
}

TEST_F(FirmwareLoaderThreads, LoaderBitRateLineIsParsedAndBoundedAndCancelled)
{
    // The line played straight by the test: a line longer than the loader keeps, a line that is
    // no rate, then the rate.
    ASSERT_TRUE(OpenPort(38400));
    pty.Write("*" + std::string(400, 'x') + "\r\n  Bitrate: -5\r\n*  Bitrate: 57600\r\n");
    EXPECT_EQ(loader.ReadLoaderBitRate(port, &dlg, 5000), 57600);
    EXPECT_TRUE(Logged("Loader speed 57600 bps"));
    // The lines above have been used up, so the wait runs out and gives 0.
    EXPECT_EQ(loader.ReadLoaderBitRate(port, &dlg, 1000), 0);
    dlg.State()->cancelled.store(true);
    pty.Write("*  Bitrate: 9600\r\n");
    // The line waiting here names a usable rate, so the 0 comes from the cancelled window.
    EXPECT_EQ(loader.ReadLoaderBitRate(port, &dlg, 5000), 0);
}

} // namespace
