// The way from the firmware into the loader and back, end to end against the simulated relay of
// both generations, over a pseudo-terminal and over TCP. The relays are the fixtures of
// sim/devices/make-loader-relays.py; the firmware files are tests/data/loader/gen1-*.zef, whose
// loader lies at 0x405678 to 0x409FFF (and, in the short one, ends at 0x407EFF).

#include "LoaderRelayFixture.h"

#include <thread>

namespace {

// Adds nothing to the shared fixture and only gives these tests their own suite name. What they
// use without declaring it, such as dlg, temp, relay, simLoader and port, comes from
// LoaderRelayFixture.h.
class LoaderEntry : public LoaderRelayTest {};

// Each pass runs the full round trip in the order the program needs: load the file, start the
// relay, StartUpdate, then BootDevice with the mode StartUpdate reported.
TEST_F(LoaderEntry, FirstGenerationSendsItsTextThenRunsTheCheckedLoaderAndBootsBack)
{
    for (Line line : {Line::Pty, Line::Tcp}) {
        SCOPED_TRACE(Name(line));
        dlg.ClearLog();
        // A new object for each line, so the serial number, identity and map checked below can
        // only come from this pass.
        CFirmwareLoader fresh;
        // The folder name carries the line's name, so the "ws" file read below cannot be one left
        // by the other pass.
        fresh.SetWorkFolder(temp.File(QString("work-") + Name(line)));
        ASSERT_EQ(fresh.LoadFirmwareFile(QStringLiteral(ZOLT_TEST_DATA_DIR "/loader/gen1-update.zef")), 1);
        Start("loader-gen1.json", line);
        CFirmwareLoader::DbTextBuffer text;
        int mode = 0;
        // The return value tells where the database is stored. The text and the mode come back
        // through the pointers, and the mode is needed again for BootDevice.
        const int state = fresh.StartUpdate(*active, &dlg, false, false, &text, &mode);
        ASSERT_EQ(state, kDbStorageFile);
        EXPECT_EQ(mode, kModeLoaderGen1);
        EXPECT_EQ(fresh.Map().generation, kGenerationFirst);
        EXPECT_EQ(fresh.SerialNumber(), 5678u);
        EXPECT_EQ(fresh.Identity().deviceType, "ZOLT 210");
        EXPECT_TRUE(Contains(Log(), "  DB DATA STORAGE: FILE"));
        EXPECT_TRUE(Contains(Log(), "  STARTING LOADER (408000)"));
        for (const std::string& logged : Log())
            EXPECT_EQ(logged.find("70826"), std::string::npos) << "the calibration password in: " << logged;

        // The whole text, "LINES 190" inside it included, in the file and the buffer.
        const std::optional<QString> ws = fresh.MakeDeviceFileName("ws");
        ASSERT_TRUE(ws.has_value());
        EXPECT_EQ(Contents(*ws), SentText());
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(QByteArray::fromStdString(*text), SentText());

        // The loader started once, at 0x408000 of the 64 KB block of 0x405678: 06 CE 00 40 80 00,
        // sum 0x194, NOT 0x94 = 0x6B.
        const auto starts = simLoader->FramesOf(kLoaderStartProgram);
        ASSERT_EQ(starts.size(), 1u);
        // The length 7 is given because the frame holds zero bytes; a string made from the literal
        // alone would end at the first of them.
        EXPECT_EQ(starts[0], std::string("\x06\xCE\x00\x40\x80\x00\x6B", 7));
        EXPECT_EQ(simLoader->Mode(), 0x22);
        if (line == Line::Pty) {
            EXPECT_EQ(SimRate(), 115200u);  // the file's loader speed
        }

        // The mode decides how the device is left: here a running loader is told to boot, while
        // kModeFirmware, used further down, makes BootDevice send a "reset" command.
        ASSERT_EQ(fresh.BootDevice(*active, &dlg, mode), 1);
        EXPECT_EQ(simLoader->Mode(), kModeFirmware);
        EXPECT_TRUE(Contains(Log(), "BOOTING DEVICE"));
        if (line == Line::Pty) {
            // The firmware again, at the rate the program set it to before the text: the relay
            // keeps its setting through the loader.
            EXPECT_EQ(relay->Value("LocalPortBitRate"), "115200");
            // The relay's setting, the simulated line and the host's port must all agree on the
            // rate, or the next command after the boot would not be understood.
            EXPECT_EQ(SimRate(), 115200u);
            EXPECT_EQ(port.GetBaudRate(), 115200);
        }
        // The fixture is shared by both passes, so the line is closed before the next Start.
        active->Close();
    }
}

// The log lines follow the search: the boot code is found at 9600, that rate is reported, and only
// then is it raised to the 115200 of the file's loader.
TEST_F(LoaderEntry, BootCodeThatAnswersOnlyAt9600IsFoundAndRaisedToTheFilesSpeed)
{
    ASSERT_EQ(EnterLoader("loader-gen1-slowboot.json"), kDbStorageFile);
    EXPECT_TRUE(Logged("Checking speed 9600 bps"));
    EXPECT_TRUE(Logged("Boot code bitrate=9600 bps"));
    EXPECT_TRUE(Logged("Bitrate changed to 115200 bps"));
    // The host's own port has to follow the change, not just the relay.
    EXPECT_EQ(port.GetBaudRate(), 115200);
    EXPECT_EQ(mode, kModeLoaderGen1);
    // One start only: looking for the right speed must not start the loader a second time.
    EXPECT_EQ(simLoader->Count(kLoaderStartProgram), 1);
    ASSERT_EQ(loader.BootDevice(port, &dlg, mode), 1);
    EXPECT_EQ(simLoader->Mode(), kModeFirmware);
}

// No firmware file is loaded here, and the start count stays 0: this generation brings its own
// loader, so StartUpdate has nothing to send from a file.
TEST_F(LoaderEntry, Q47RelaysGoStraightIntoTheirLoader)
{
    struct Case {
        const char* fixture;
        Line line;
        int state;
        const char* stateLine;
    };
    // The storage state depends on the fixture alone. Each one runs on both lines to show that the
    // line makes no difference.
    const std::vector<Case> cases = {
        {"loader-q47-flash.json", Line::Pty, kDbStorageFlash, "  DB DATA STORAGE: FLASH"},
        {"loader-q47-flash.json", Line::Tcp, kDbStorageFlash, "  DB DATA STORAGE: FLASH"},
        {"loader-q47.json", Line::Pty, kDbStorageFile, "  DB DATA STORAGE: FILE"},
        {"loader-q47.json", Line::Tcp, kDbStorageFile, "  DB DATA STORAGE: FILE"},
        {"loader-q47-fresh.json", Line::Pty, kDbStorageNone, "  NO DB DATA STORAGE"},
        {"loader-q47-fresh.json", Line::Tcp, kDbStorageNone, "  NO DB DATA STORAGE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + " " + Name(c.line));
        dlg.ClearLog();
        CFirmwareLoader fresh;
        fresh.SetWorkFolder(temp.File("work"));
        Start(c.fixture, c.line);
        CFirmwareLoader::DbTextBuffer text;
        int mode = 0;
        ASSERT_EQ(fresh.StartUpdate(*active, &dlg, false, false, &text, &mode), c.state);
        EXPECT_TRUE(Contains(Log(), c.stateLine));
        EXPECT_EQ(mode, kModeLoaderQ47);
        // Only the file state delivers a text; for flash and for no storage the buffer must stay
        // unset.
        EXPECT_EQ(text.has_value(), c.state == kDbStorageFile);
        if (c.state == kDbStorageFile) {
            // value_or keeps a missing text from throwing here, as the check above has already
            // reported it.
            EXPECT_EQ(QByteArray::fromStdString(text.value_or("")), SentText());
            EXPECT_TRUE(Contains(Log(), "Ready"));
        }
        // The map the Q47 loader's answer set up, with its probed sizes.
        const auto& map = fresh.Map();
        EXPECT_EQ(map.generation, kGenerationQ47);
        EXPECT_TRUE(map.validateSupported);
        EXPECT_EQ(map.cpuFlashSize, 0x100000u);
        EXPECT_EQ(map.probedRamSize, 0xE000u);
        EXPECT_EQ(map.extFlashStart, 0x400000u);
        EXPECT_EQ(map.ramStart, 0x200000u);
        EXPECT_EQ(map.nvramStart, 0xC00000u);
        EXPECT_EQ(simLoader->Count(kLoaderStartProgram), 0);
        ASSERT_EQ(fresh.BootDevice(*active, &dlg, mode), 1);
        EXPECT_EQ(simLoader->Mode(), kModeFirmware);
        active->Close();
    }
}

// Covers the two checks before a start: the start address must lie inside the loader's data, and
// the RAM read back must equal the file.
TEST_F(LoaderEntry, ALoaderThatIsNotWhatTheFileHoldsIsNeverStarted)
{
    struct Case {
        const char* zef;
        bool loseABlock;
        const char* refusal;
    };
    // In the short file the data ends at 0x407EFF, so the start address 0x408000 lies 0x101 bytes
    // behind the last byte. In the second case the message names 0x405000, below the loader's
    // first byte 0x405678, so it gives the start of the block compared and not the first byte that
    // differs.
    const std::vector<Case> cases = {
        {"gen1-short-loader.zef", false, "LOADER NOT STARTED: START 0x408000 OUTSIDE ITS DATA"},
        {"gen1-update.zef", true, "LOADER NOT STARTED: RAM AT 0x405000 DIFFERS FROM THE FILE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zef);
        dlg.ClearLog();
        CFirmwareLoader fresh;
        fresh.SetWorkFolder(temp.File("work"));
        ASSERT_EQ(fresh.LoadFirmwareFile(QStringLiteral(ZOLT_TEST_DATA_DIR "/loader/") + c.zef), 1);
        Start("loader-gen1.json", Line::Pty);
        // Puts the relay straight into its boot code, so that StartLoader is tested alone, without
        // the text transfer of StartUpdate. It comes after Start, which sets up the simulated
        // relay.
        simLoader->SetMode(kModeBootCode);
        // A device that acknowledges every write and keeps none of them.
        if (c.loseABlock)
            simLoader->FailNext(kLoaderWriteMemory, {.kind = sim::LoaderFaultKind::ErrorStatus, .code = 0}, 1000);
        // In the second case status 0 answers each write as a success, so no write fails and only
        // reading the RAM back can show the loss.
        EXPECT_EQ(fresh.StartLoader(port, &dlg, kModeBootCode), 0);
        EXPECT_EQ(simLoader->Count(kLoaderStartProgram), 0);
        // The refusal must leave the boot code running, so the device still answers and the start
        // can be tried again.
        EXPECT_EQ(simLoader->Mode(), kModeBootCode);
        EXPECT_TRUE(Logged(c.refusal)) << c.refusal;
        port.Close();
    }
}

// Damages the reply at three places that different checks have to catch. In each case StartUpdate
// fails, hands out no text and takes the device back to its firmware.
TEST_F(LoaderEntry, ADatabaseTextIsUsedOnlyWhenEveryLineAndCountIsRight)
{
    struct Case {
        const char* what;
        sim::Fault fault;
        const char* logged;
    };
    // The answer to "!swload!" is its echo, CR LF and the text; its end is
    // "LINES 200\r\nBAUDRATE 38400\r\n", so the '2' of 200 lies 21 bytes before the end.
    const std::vector<Case> cases = {
        {"a line's CRC", {.kind = sim::FaultKind::GarbleByte, .at = 400}, "Errors in DB data!"},
        {"the LINES count", {.kind = sim::FaultKind::GarbleByte, .at = -21}, "LINES 300, COUNTED 200"},
        {"a text cut before END", {.kind = sim::FaultKind::CutReply, .at = -60}, "DB TEXT WITHOUT END"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dlg.ClearLog();
        CFirmwareLoader fresh;
        fresh.SetWorkFolder(temp.File("work"));
        ASSERT_EQ(fresh.LoadFirmwareFile(QStringLiteral(ZOLT_TEST_DATA_DIR "/loader/gen1-update.zef")), 1);
        Start("loader-gen1.json", Line::Pty);
        // The fault is tied to this one command, so the queries StartUpdate sends before it are
        // answered normally.
        relay->Faults().OnCommandText("!swload!", c.fault);
        CFirmwareLoader::DbTextBuffer text;
        int mode = 0;
        EXPECT_EQ(fresh.StartUpdate(port, &dlg, false, false, &text, &mode), 0);
        EXPECT_TRUE(Logged(c.logged)) << c.logged;
        EXPECT_TRUE(Logged("  COULD NOT SET DEVICE TO DOWNLOAD STATE"));
        EXPECT_FALSE(text.has_value());
        EXPECT_EQ(simLoader->Mode(), kModeFirmware);  // the loader was left again
        // Two cases garble a byte, so the position picks out the CRC one. There the damaged text
        // still goes to the file, with its bad line marked, although the buffer stays empty.
        if (c.fault.kind == sim::FaultKind::GarbleByte && c.fault.at == 400) {
            EXPECT_TRUE(Contents(fresh.MakeDeviceFileName("ws").value_or("")).contains("\r\nERROR: "));
        }
        port.Close();
    }
}

TEST_F(LoaderEntry, ALargeDatabaseTextIsKeptWhole)
{
    ASSERT_EQ(EnterLoader("loader-gen1-large.json"), kDbStorageFile);
    ASSERT_TRUE(text.has_value());
    // Checked first, because the comparisons below say nothing about large texts if the fixture
    // ever shrinks.
    EXPECT_GT(text->size(), 300000u);
    EXPECT_EQ(QByteArray::fromStdString(*text), SentText());
    EXPECT_EQ(Contents(loader.MakeDeviceFileName("ws").value_or("")), SentText());
}

// The state is kDbStorageFile even though no text came, so a caller must look at the buffer itself
// before using it and not conclude from the state that there is one.
TEST_F(LoaderEntry, ARelayGoneToItsBootCodeWithoutATextKeepsNone)
{
    ASSERT_EQ(EnterLoader("loader-gen1-notext.json"), kDbStorageFile);
    EXPECT_EQ(mode, kModeLoaderGen1);
    EXPECT_FALSE(text.has_value());
    EXPECT_FALSE(Logged("RECEIVING DB"));
    EXPECT_FALSE(QFile::exists(loader.MakeDeviceFileName("ws").value_or("")));
}

TEST_F(LoaderEntry, ModeQueryTellsFirmwareByItsEchoAndABusyQ47LoaderByItsFlag)
{
    Start("loader-q47.json", Line::Pty);
    // A null busy pointer is allowed when the caller does not want the flag.
    EXPECT_EQ(loader.QueryRunningMode(port, &dlg, nullptr, 3), kModeFirmware);
    EXPECT_TRUE(Logged("FIRMWARE RUNNING"));
    EXPECT_EQ(loader.Map().generation, kGenerationQ47);  // the "v" answer names a Q47 model

    // The lambda changes the simulated relay's configuration for this start only. The busy flag is
    // the top bit of the mode byte: 0x55 with 0x80 set is 0xD5, and the query must still recognise
    // the Q47 loader in it.
    Start("loader-q47.json", Line::Pty, [](sim::LoaderConfig& c) {
        c.mode = 0x55;
        c.busyQueries = 3;
    });
    bool busy = false;
    // A separate object, since the first query has already filled the map of the fixture's loader.
    CFirmwareLoader q47;
    EXPECT_EQ(q47.QueryRunningMode(port, &dlg, &busy, 3), kModeLoaderQ47);  // 0xD5
    EXPECT_TRUE(busy);
    EXPECT_TRUE(q47.Map().validateSupported);
    EXPECT_EQ(q47.Map().extFlashStart, 0x400000u);
    dlg.ClearLog();
    // Three busy answers were set up, so at least one is left after the query above and WaitDevice
    // has to wait until they run out.
    EXPECT_EQ(q47.WaitDevice(port, &dlg), 1);
    EXPECT_TRUE(Logged("DEVICE IS WRITING FLASH"));
    EXPECT_TRUE(Logged("WAITING DEVICE"));
}

// A memory smaller than its address range shows its contents again at its own size: text at 0 of a
// 512 KB flash appears once more at 0x80000. The probe finds the size from that repetition.
TEST_F(LoaderEntry, MemorySizeIsFoundWhereTheMemoryRepeatsItself)
{
    struct Case {
        const char* what;
        const char* fixture;
        void (*adjust)(sim::LoaderConfig&);
        uint32_t address;
        bool written;
        uint32_t size;
    };
    // A null adjust keeps the size from the fixture. Erased flash has no contents that could
    // repeat, so that case expects the full 2 MB and the "empty" line in the log.
    const std::vector<Case> cases = {
        {"1 MB flash", "loader-gen1.json", [](sim::LoaderConfig& c) { c.regions[0].size = 0x100000; }, 0, true, 0x100000},
        {"512 KB flash", "loader-gen1.json", [](sim::LoaderConfig& c) { c.regions[0].size = 0x80000; }, 0, true, 0x80000},
        {"2 MB flash", "loader-gen1.json", nullptr, 0, true, 0x200000},
        {"erased 2 MB flash", "loader-gen1.json", [](sim::LoaderConfig& c) { c.contents.clear(); }, 0, false, 0x200000},
        {"Q47 4 MB external flash", "loader-q47.json", nullptr, 0x400000, true, 0x400000},
        {"Q47 2 MB external flash", "loader-q47.json", [](sim::LoaderConfig& c) { c.regions[2].size = 0x200000; },
         0x400000, true, 0x200000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dlg.ClearLog();
        Start(c.fixture, Line::Pty, c.adjust);
        simLoader->SetMode(std::string_view(c.fixture).find("q47") != std::string_view::npos ? 0x44 : 0x22);
        CFirmwareLoader probe;
        // Set by hand because no mode query or update has run on this object to fill its map.
        probe.Map().generation = std::string_view(c.fixture).find("q47") != std::string_view::npos ? kGenerationQ47
                                                                                                : kGenerationFirst;
        // 4 MB is preset even for the 2 MB chip, so a result of 0x200000 must come from probing
        // and not from this value.
        probe.Map().extFlashSize = 0x400000;
        if (c.written)
            simLoader->Poke(c.address, "boot header and code of the relay");
        EXPECT_EQ(probe.IsMemoryErased(port, &dlg, c.address), c.written ? 0 : 1);
        EXPECT_EQ(probe.ProbeMemorySize(port, &dlg, c.address), c.size);
        // The line is expected exactly when nothing was written; address 0 prints as "Memory
        // 000000 empty".
        EXPECT_EQ(Logged(QString::asprintf("Memory %06X empty", c.address).toStdString()), !c.written);
        port.Close();
    }
}

TEST_F(LoaderEntry, BootLoaderRateFollowsTheBootCodeVersion)
{
    Start("loader-gen1.json", Line::Pty);
    // 5.95 stands beside 5.9 to show that the version is compared as a whole: a match on its first
    // three characters would give 9600 for both.
    const std::vector<std::pair<std::string, int32_t>> cases = {{"5.7", 38400}, {"5.9", 9600}, {"5.95", 38400}};
    for (const auto& [version, rate] : cases) {
        // The version changes while the relay runs, so each call has to ask the device again and
        // cannot reuse an earlier answer.
        relay->SetValue("QuibVersion", 0, version);
        EXPECT_EQ(loader.GetBootLoaderBitRate(port, &dlg), rate) << version;
    }
}

TEST_F(LoaderEntry, OnTcpTheBootCodeRateIs38400AndNothingIsRaised)
{
    Load("gen1-update.zef");
    Start("loader-gen1.json", Line::Tcp);
    simLoader->SetMode(kModeBootCode);
    EXPECT_EQ(loader.DetectBootBitRate(tcp, &dlg, 0), 38400);
    // Success without a single rate frame: the loaded file asks for 115200, but over TCP there is
    // nothing to raise.
    EXPECT_EQ(loader.RaiseBitRate(tcp, &dlg, kModeBootCode), 1);
    EXPECT_EQ(simLoader->Count(kLoaderSetBitRate), 0);
}

TEST_F(LoaderEntry, IdentityIsReadAndWrittenBackAndAFailedItemFailsTheWrite)
{
    Start("loader-gen1.json", Line::Pty);
    // Set to another type than the fixture's, so that the value read back must come from the
    // device.
    relay->SetValue("DeviceType", 0, "ZOLT 255");
    ASSERT_EQ(loader.ReadDeviceIdentity(port, &dlg), 1);
    EXPECT_EQ(loader.Identity().deviceType, "ZOLT 255");
    // The mode comes from the number in the device type when the one in the mode text is too
    // small, here 255 from "ZOLT 255".
    EXPECT_EQ(loader.Identity().firmwareMode, "255");  // "MODE3" gives 3, below 5
    EXPECT_TRUE(Logged("  FIRMWARE MODE = 255"));
    EXPECT_EQ(loader.SerialNumber(), 5678u);

    // New firmware came up with other identity texts: the kept ones go back.
    relay->SetValue("DeviceName", 0, "blank");
    relay->SetValue("DeviceType", 0, "ZOLT 210");
    // Writes back what ReadDeviceIdentity kept in the object, so the read has to come first,
    // before the new firmware replaces the texts.
    ASSERT_EQ(loader.WriteProductionData(port, &dlg), 1);
    EXPECT_EQ(relay->Value("DeviceName").value_or(""), "Line J07");
    EXPECT_EQ(relay->Value("DeviceType").value_or(""), "ZOLT 255");

    // An item the device will not take fails the whole write, by name.
    relay->Faults().OnCommandText("s DeviceName=\"Line J07\"", {.kind = sim::FaultKind::Silence});
    relay->SetValue("DeviceName", 0, "blank");
    // Cleared so that the error line found below belongs to this write.
    dlg.ClearLog();
    EXPECT_EQ(loader.WriteProductionData(port, &dlg), 0);
    EXPECT_TRUE(Logged("ERROR: COULD NOT WRITE DeviceName"));
}

TEST_F(LoaderEntry, ResetWaitsUntilTheDeviceAllowsIt)
{
    Start("loader-gen1.json", Line::Pty);
    EXPECT_EQ(loader.WaitResetAllowed(port, &dlg, 20), 1);
    const auto log = Log();
    // The relay refuses at first and then allows the reset; the refusal must be logged once, not
    // repeated.
    EXPECT_EQ(std::count(log.begin(), log.end(), "Reset not yet allowed"), 1);
    EXPECT_TRUE(Logged("Reset allowed"));

    // Booting the firmware waits the same way, then restarts it and sees it come back.
    Start("loader-gen1.json", Line::Pty);
    dlg.ClearLog();
    EXPECT_EQ(loader.BootDevice(port, &dlg, kModeFirmware), 1);
    EXPECT_TRUE(Logged("WAITING DEVICE"));
    EXPECT_TRUE(Logged("BOOTING DEVICE"));
    const std::vector<std::string> commands = relay->Transcript().Commands();
    // Asking whether a reset is allowed must not itself send one, and the reset must not be
    // repeated while the device restarts.
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "reset"), 1);
    EXPECT_TRUE(host.Messages().empty());
}

TEST_F(LoaderEntry, ARelayThatNeverComesBackAsksForAPowerCycleAndEndsOnStop)
{
    // Makes the program's clock run a hundred times faster, so its long waits pass quickly.
    platform::ScopedClockSpeed faster{100};
    Start("loader-gen1.json", Line::Pty);
    simLoader->SetMode(0);  // nothing runs on the relay any more
    std::atomic<bool> done{false};
    // BootDevice blocks this thread until it gives up, so the stop has to come from another one.
    // It is sent only after a message has appeared, otherwise BootDevice could end before it asks
    // for the power cycle.
    std::thread stopper([&] {
        while (!done.load() && host.Messages().empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        dlg.State()->cancelled.store(true);
    });
    EXPECT_EQ(loader.BootDevice(port, &dlg, kModeFirmware), 0);

    // Set before the join: if BootDevice returned without any message, the stopper would otherwise
    // loop for ever and the join would never end.
    done.store(true);
    stopper.join();
    const auto messages = host.Messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0].text, "Please switch auxiliary power of the device off and back on, then press ok");
}

// No thread sends a stop here. With the network port gone, BootDevice has to end by itself, report
// failure and still have told the user.
TEST_F(LoaderEntry, ARelayNeverSeenAgainOnTcpIsNoSuccess)
{
    platform::ScopedClockSpeed faster{100};
    Start("loader-gen1.json", Line::Tcp);
    relay->Stop();  // its network port is gone with it
    EXPECT_EQ(loader.BootDevice(tcp, &dlg, kModeFirmware), 0);
    EXPECT_FALSE(host.Messages().empty());
}

} // namespace
