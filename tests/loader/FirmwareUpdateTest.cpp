// The firmware update of one relay, end to end against the simulated relay of both generations:
// a firmware file made here from a small random image, sent, proved, booted, and the relay's
// settings and identity written back; the refusals that must come before any write frame.

#include "FlashImageFixture.h"

#include "FakeDialogHost.h"
#include "common/DialogHost.h"
#include "common/DialogModel.h"
#include "loader/HeaderLayout.h"
#include "platform/Clock.h"
#include "loader/BootHeaderDlg.h"
#include "shell/DeviceSetupDlg.h"

#include <atomic>
#include <thread>

#include <array>

namespace {

namespace ph = program_header;

// A dialog host that ends every dialog with OK and remembers which it saw.
class AcceptingDialogs : public IDialogHost {
public:
    int RunModal(CDialogModel& dialog) override
    {
        shown.push_back(dialog.TemplateId());
        dialog.StartModal();
        dialog.EndDialog(CDialogModel::kIdOk);
        return dialog.Result();
    }
    std::vector<int> shown;
};

class FirmwareUpdate : public FlashImageTest {
protected:
    void TearDown() override
    {
        IDialogHost::SetCurrent(nullptr);
        FlashImageTest::TearDown();
    }

    // A first-generation file: header at 0x10000 and 128 KB of code after it.
    Segments Gen1Code(const FileHeader& h) const
    {
        return {{0x10000, ProgramHeader(h) + Pattern(0x20000 - ph::kSize, 21)}};
    }
    // A Q47 file: CPU flash code, the program header at 0x400100 and external flash code.
    Segments Q47Code(const FileHeader& h) const
    {
        return {{0x000000, Pattern(0x8000, 31)},
                {0x400100, ProgramHeader(h) + Pattern(0x3E00 + 0x80, 32)},
                {0x410000, Pattern(0x20000, 33)}};
    }
    void LoadQ47(const FileHeader& h, const char* name = "q47.zef")
    {
        LoadImage(Q47Code(h), name, "-FIRMWARE PrgHeader \"0x400100\"\r\n");
    }
    int Update(int64_t serial = 0)
    {
        return loader.RunFirmwareUpdate(&port, serial, "", "", false, &dlg);
    }
    std::string Item(const char* name)
    {
        return relay->WithDevice([name](sim::CSimDevice& d) {
            const sim::CSimItem* item = d.FindItem(name);
            return item != nullptr && !item->values.empty() ? item->values[0] : std::string("?");
        });
    }
    void SetItem(const char* name, const char* value)
    {
        relay->WithDevice([name, value](sim::CSimDevice& d) {
            if (sim::CSimItem* item = d.FindItem(name))
                item->values[0] = value;
            return 0;
        });
    }
    bool AnyWriteFrame() const
    {
        return simLoader->Count(kLoaderWriteMemory) + simLoader->Count(kLoaderEraseSector) +
                   simLoader->Count(kLoaderBurnBuffer) >
               0;
    }

    AcceptingDialogs dialogs;
};

TEST_F(FirmwareUpdate, AFirstGenerationRelayWithItsDatabaseTextBootsTheNewCodeWithItsSettings)
{
    const FileHeader header{"ZOLT 210", "Line protection relay", {2, 2, 0}};
    LoadImage(Gen1Code(header), "gen1.zef");
    Start("loader-gen1.json", Line::Pty);
    // New firmware starts from its defaults; the text the relay sent says 1.11.
    SetItem("Delay1", "9.99");
    ASSERT_EQ(Update(), 1) << Shown();
    EXPECT_EQ(simLoader->WouldBoot(2), "");
    EXPECT_EQ(Flash(0x10000 + ph::kSize, 0x20000 - ph::kSize), Gen1Code(header).at(0x10000).substr(ph::kSize));
    EXPECT_EQ(Flash(0x10000 + ph::kSoftwareType, 8), "ZOLT 210");
    EXPECT_EQ(simLoader->Mode(), kModeFirmware);
    EXPECT_EQ(Item("Delay1"), "1.11");
    for (const char* line : {"  DB DATA STORAGE: FILE", "/   DEVICE DB CHECKED", "/   SENDING CODE",
                             "/   CHECKING PRG HEADER", "/   WRITING SETTINGS BACK TO DEVICE",
                             "/   WRITING PROGRAM OPTIONS"})
        EXPECT_TRUE(Logged(line)) << line;
    EXPECT_FALSE(Logged("/   DOWNGRADING FIRMWARE"));
    const std::vector<std::string> log = Log();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& l) { return l.starts_with("UPDATING TIME "); }));
}

} // namespace

namespace {

TEST_F(FirmwareUpdate, AQ47RelayTakesItsCodeThroughTheLoaderAndKeepsItsIdentity)
{
    const FileHeader header{"ZOLT 812", "Feeder protection relay", {6, 3, 0}};
    LoadQ47(header);
    Start("loader-q47.json", Line::Pty);
    SetItem("Delay1", "9.99");
    ASSERT_EQ(Update(), 1) << Shown();
    EXPECT_EQ(simLoader->WouldBoot(1), "");
    EXPECT_EQ(Flash(0x000000, 0x8000), Q47Code(header).at(0x000000));
    EXPECT_EQ(Flash(0x410000, 0x20000), Q47Code(header).at(0x410000));
    EXPECT_EQ(Flash(0x400002, 4), std::string("\x00\x00\x12\x67", 4));  // serial 4711 kept
    EXPECT_EQ(simLoader->Mode(), kModeFirmware);
    EXPECT_EQ(Item("Delay1"), "1.11");
    EXPECT_TRUE(Logged("/   CHECKING BOOT HEADER"));
    EXPECT_TRUE(Logged("/   WRITING PROGRAM OPTIONS"));
    // The device DB backup is the first generation's step only.
    EXPECT_FALSE(Logged("/   DEVICE DB CHECKED"));
}

} // namespace

namespace {

TEST_F(FirmwareUpdate, ASettingTheNewFirmwareRefusesEndsTheUpdateWithFailure)
{
    LoadImage(Gen1Code({"ZOLT 210", "Line protection relay", {2, 2, 0}}), "gen1.zef");
    // The relay's firmware only reads Delay2: the database text's line for it is refused.
    Start("loader-gen1-readonly.json", Line::Pty);
    EXPECT_EQ(Update(), 0);
    EXPECT_TRUE(Logged("DB RESTORE INCOMPLETE: 1 LINES REFUSED")) << Shown();
    EXPECT_FALSE(Logged("/   WRITING PROGRAM OPTIONS"));
    const std::vector<std::string> log = Log();
    EXPECT_FALSE(std::any_of(log.begin(), log.end(), [](const std::string& l) { return l.starts_with("UPDATING TIME"); }));
}

TEST_F(FirmwareUpdate, AFileThatDoesNotFitTheDeviceIsRefusedBeforeAnyWriteAndTheRelayRunsAgain)
{
    struct Case {
        const char* what;
        const char* fixture;
        bool q47;
        FileHeader header;
        uint32_t codeSize;
        std::vector<int> answers;
        const char* line;
    };
    const std::vector<Case> cases = {
        {"a Q47 type on the first generation", "loader-gen1.json", false, {"ZOLT 812", "Feeder", {2, 2, 0}}, 0, {},
         "FILE IS INCOMPATIBLE WITH THE DEVICE"},
        {"another software type", "loader-gen1.json", false, {"ZOLT 620", "Line", {2, 2, 0}}, 0, {},
         "/   FIRMWARE IS INCOMPATIBLE WITH THE DEVICE !"},
        {"600 KB on boot code 4.3", "loader-gen1-boot43.json", false, {"ZOLT 210", "Line", {2, 2, 0}}, 600 * 1024, {},
         "UPDATE BOOTCODE FIRST TO V4.4 OR LATER (V5.7 recommended)"},
        {"a model that may not go on the device", "loader-q47.json", true, {"ZOLT 14", "Feeder", {6, 3, 0}}, 0, {},
         "FILE IS INCOMPATIBLE WITH THE DEVICE"},
        {"an erased device and message 33 answered No", "loader-q47-erased.json", true,
         {"ZOLT K9", "Feeder manager", {6, 3, 0}}, 0, {kResultNo}, "FILE IS INCOMPATIBLE WITH THE DEVICE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dlg.ClearLog();
        CFirmwareLoader fresh;
        ASSERT_TRUE(fresh.SetWorkFolder(temp.File("work")));
        loader.UnloadFile();
        if (c.q47) {
            LoadQ47(c.header);
        } else if (c.codeSize != 0) {
            LoadImage({{0x10000, ProgramHeader(c.header) + Pattern(c.codeSize - ph::kSize, 5)}}, "big.zef");
        } else {
            LoadImage(Gen1Code(c.header), "gen1.zef");
        }
        ASSERT_EQ(fresh.LoadFirmwareFile(loader.LoadedPath()), 1);
        Start(c.fixture, Line::Pty);
        for (int answer : c.answers)
            host.Answer({answer});
        const size_t asked = host.Questions().size();
        EXPECT_EQ(fresh.RunFirmwareUpdate(&port, 0, "", "", false, &dlg), 0);
        EXPECT_TRUE(Logged(c.line)) << Shown();
        EXPECT_EQ(simLoader->Count(kLoaderEraseSector), 0);
        EXPECT_EQ(simLoader->Count(kLoaderBurnBuffer), 0);
        // Only the checked loader went to the first generation's RAM.
        for (uint32_t a : Addresses(kLoaderWriteMemory))
            EXPECT_TRUE(!c.q47 && a >= 0x400000) << std::hex << a;
        EXPECT_EQ(simLoader->Mode(), kModeFirmware);
        EXPECT_EQ(host.Questions().size() - asked, c.answers.size());
        port.Close();
    }
}

TEST_F(FirmwareUpdate, AnErasedQ47DeviceTakesItsFirstFirmwareWhenMessage33IsAnsweredYes)
{
    LoadQ47({"ZOLT K9", "Feeder manager", {6, 3, 0}});
    Start("loader-q47-erased.json", Line::Pty);
    host.Answer({kResultYes});
    ASSERT_EQ(loader.RunFirmwareUpdate(&port, 4714, "KV-4714", "ZOLTK9-A", true, &dlg), 1) << Shown();
    ASSERT_EQ(host.Questions().size(), 1u);
    EXPECT_EQ(host.Questions()[0].code, 33);
    EXPECT_EQ(simLoader->WouldBoot(1), "");
    EXPECT_EQ(Flash(0x400100 + ph::kSoftwareType, 7), "ZOLT K9");
}

TEST_F(FirmwareUpdate, ADowngradeAcrossTheRuleErasesTheExternalFlashAboveItsFirst8K)
{
    LoadQ47({"ZOLT 812", "Feeder protection relay", {10, 150, 0}});
    Start("loader-q47-v10160.json", Line::Pty);
    simLoader->Poke(0x600000, Pattern(0x100, 7));  // old data the older firmware would misread
    const std::string bootSector = Flash(0x400000, 0x100);
    ASSERT_EQ(Update(), 1) << Shown();
    EXPECT_TRUE(Logged("/   DOWNGRADING FIRMWARE"));
    EXPECT_TRUE(Logged("/   ERASING EXTERNAL FLASH (10.160 >= 10.156 > 10.150)"));
    EXPECT_EQ(Flash(0x600000, 0x100), std::string(0x100, '\xFF'));
    EXPECT_EQ(Flash(0x400000, 6), bootSector.substr(0, 6));
    EXPECT_EQ(simLoader->WouldBoot(1), "");
}

TEST_F(FirmwareUpdate, UpdateSafeRunsOnlyOnNewEnoughFirmwareAndNeedsTheRelaysAnswer)
{
    struct Case {
        const char* what;
        const char* fixture;
        bool silent;
        void (*adjust)(sim::LoaderConfig&);
        int result;
        std::vector<std::string> lines;
        int sent;
    };
    const std::vector<Case> cases = {
        {"too old", "loader-q47-v30200.json", false, nullptr, 0,
         {"ERROR: firmware 30.200-0 is too old (minimum 30.201)"}, 0},
        {"answered", "loader-q47-v30201.json", false, nullptr, 1,
         {"Sending update-safe command", "OK", "OK update-safe successfull"}, 1},
        {"no answer", "loader-q47-v30201.json", true, nullptr, 0,
         {"ERROR: no answer to update-safe command", "ERROR in running update-safe"}, 1},
        {"restarted", "loader-q47-v30201.json", false, [](sim::LoaderConfig& l) { l.updateSafeRestarts = true; }, 1,
         {"DEVICE RESTARTED", "OK update-safe successfull"}, 1},
        {"long at work", "loader-q47-v30201.json", false, [](sim::LoaderConfig& l) { l.updateSafeMs = 12000; }, 1,
         {"OK", "OK update-safe successfull"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dlg.ClearLog();
        CFirmwareLoader fresh;
        ASSERT_TRUE(fresh.SetWorkFolder(temp.File("work")));
        Start(c.fixture, Line::Pty, c.adjust);
        if (c.silent)
            simLoader->FailNext(kLoaderUpdateSafe, {.kind = sim::LoaderFaultKind::Silence});
        EXPECT_EQ(fresh.UpdateSafe(&port, false, &dlg), c.result);
        for (const std::string& line : c.lines)
            EXPECT_TRUE(Logged(line)) << line << "\n" << Shown();
        EXPECT_EQ(simLoader->Count(kLoaderUpdateSafe), c.sent);
        EXPECT_EQ(simLoader->Mode(), kModeFirmware);
        // The time the relay took is the time shown (the answer waited for, not a fixed wait).
        if (c.adjust != nullptr && c.result == 1) {
            const std::vector<std::string> log = Log();
            const auto took = std::find_if(log.begin(), log.end(), [](const std::string& l) { return l.starts_with("UPDATE-SAFE took "); });
            ASSERT_NE(took, log.end()) << Shown();
            const double seconds = std::stod(took->substr(17));
            EXPECT_GE(seconds, std::string(c.what) == "long at work" ? 12.0 : 0.0) << *took;
        }
        port.Close();
    }
}

} // namespace

namespace {

TEST_F(FirmwareUpdate, EachGenerationIsUpdatedWithItsDatabaseInFlashAndOverTcp)
{
    struct Case {
        const char* fixture;
        bool q47;
        Line line;
        bool settingsInFlash;  // nothing to write back: the settings stay in the relay's flash
    };
    const std::vector<Case> cases = {
        {"loader-gen1-flash.json", false, Line::Pty, true},
        {"loader-q47-flash.json", true, Line::Pty, true},
        {"loader-gen1.json", false, Line::Tcp, false},
        {"loader-q47.json", true, Line::Tcp, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + " over " + Name(c.line));
        dlg.ClearLog();
        loader.UnloadFile();
        if (c.q47)
            LoadQ47({"ZOLT 812", "Feeder protection relay", {6, 3, 0}});
        else
            LoadImage(Gen1Code({"ZOLT 210", "Line protection relay", {2, 2, 0}}), "gen1.zef");
        CFirmwareLoader fresh;
        ASSERT_TRUE(fresh.SetWorkFolder(temp.File("work")));
        ASSERT_EQ(fresh.LoadFirmwareFile(loader.LoadedPath()), 1);
        Start(c.fixture, c.line);
        SetItem("Delay1", "9.99");
        ASSERT_EQ(fresh.RunFirmwareUpdate(active, 0, "", "", false, &dlg), 1) << Shown();
        EXPECT_EQ(simLoader->WouldBoot(c.q47 ? 1 : 2), "");
        EXPECT_EQ(simLoader->Mode(), kModeFirmware);
        EXPECT_EQ(Logged("/   WRITING SETTINGS BACK TO DEVICE"), !c.settingsInFlash);
        EXPECT_EQ(Item("Delay1"), c.settingsInFlash ? "9.99" : "1.11");
        active->Close();
    }
}

TEST_F(FirmwareUpdate, AFreshDeviceEndsItsFirstUpdateInTheDeviceSetupDialog)
{
    FakeDialogHost scripted;
    IDialogHost::SetCurrent(&scripted);
    // No serial number given: the boot header is filled in its dialog, and the run ends in the setup.
    scripted.Expect<CBootHeaderDlg>([](CBootHeaderDlg& d) {
        EXPECT_TRUE(d.UserType(CBootHeaderDlg::kIdSerialNumber, u"4720"));
        EXPECT_TRUE(d.UserClick(CBootHeaderDlg::kIdOk));
    });
    scripted.Expect<CDeviceSetupDlg>([](CDeviceSetupDlg& d) { d.EndDialog(CDialogModel::kIdOk); });
    LoadQ47({"ZOLT 812", "Feeder protection relay", {6, 3, 0}});
    Start("loader-q47-fresh.json", Line::Pty);
    ASSERT_EQ(loader.RunFirmwareUpdate(&port, 0, "", "", true, &dlg), 1) << Shown();
    EXPECT_EQ(simLoader->WouldBoot(1), "");
    EXPECT_EQ(Flash(0x400002, 4), std::string("\x00\x00\x12\x70", 4));
    const std::vector<FakeDialogHost::Run> runs = scripted.Runs();
    ASSERT_EQ(runs.size(), 2u) << Shown();
    EXPECT_EQ(runs[1].templateId, CDeviceSetupDlg::kTemplateId);
    EXPECT_TRUE(runs[1].scripted);
    EXPECT_EQ(Item("FirstStart"), "0");
}

TEST_F(FirmwareUpdate, AnUpdateCancelledWhileSendingTheCodeIsRunAgainToABootingRelay)
{
    const FileHeader header{"ZOLT 210", "Line protection relay", {2, 2, 0}};
    LoadImage(Gen1Code(header), "gen1.zef");
    Start("loader-gen1.json", Line::Pty);
    const std::string deviceName = Item("DeviceName");
    // The user presses Stop once the code is on its way.
    std::atomic<bool> done{false};
    std::thread stopper([&] {
        while (!done.load() && simLoader->Count(kLoaderWriteMemory) < 40)
            platform::SleepMs(1);
        dlg.State()->PressStop();
    });
    EXPECT_EQ(Update(), 0);
    done.store(true);
    stopper.join();
    EXPECT_NE(simLoader->WouldBoot(2), "") << "half the code sent";

    dlg.ClearCancel();
    dlg.ClearLog();
    CFirmwareLoader again;
    ASSERT_TRUE(again.SetWorkFolder(temp.File("work")));
    ASSERT_EQ(again.LoadFirmwareFile(loader.LoadedPath()), 1);
    ASSERT_EQ(again.RunFirmwareUpdate(&port, 0, "", "", false, &dlg), 1) << Shown();
    EXPECT_EQ(simLoader->WouldBoot(2), "");
    EXPECT_EQ(Flash(0x10000 + ph::kSize, 0x20000 - ph::kSize), Gen1Code(header).at(0x10000).substr(ph::kSize));
    EXPECT_EQ(simLoader->Mode(), kModeFirmware);
    // The second run found the relay in its boot code and never read its identity: it keeps its own.
    EXPECT_TRUE(Logged("  DeviceName NOT READ FROM THE DEVICE: KEPT"));
    EXPECT_EQ(Item("DeviceName"), deviceName);
}

} // namespace
