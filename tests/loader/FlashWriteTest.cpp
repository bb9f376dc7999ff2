// Writing the first generation's flash against the simulated relay's NOR flash: sectors erased
// only where they differ, every block proved by CRC and rewritten within ten retries, the code
// range's empty sectors cleared of old code, and a program header that vouches only for what the
// file holds.

#include "FlashImageFixture.h"

#include "loader/Crc16.h"

namespace {

constexpr uint32_t kSector1 = 0x10000;
constexpr uint32_t kSector3 = 0x30000;

class FlashWrite : public FlashImageTest {
protected:
    // Code in the first and the third 64 KB sector; the second is a gap.
    Segments Code() const
    {
        return {{kSector1 + 0x100, Pattern(0xFF00, 1)}, {kSector3, Pattern(0x10000, 3)}};
    }
    int Write() { return loader.WriteImage(port, &dlg, *loader.File().CodeSection(), 0, kImageClassFlash); }
    // The block start below the section is kept by a write: an update clears the old program
    // header first, so that the new one is made for the new code.
    void StartCleared()
    {
        StartInLoader("loader-gen1.json", false);
        simLoader->Poke(kSector1, std::string(0x100, '\xFF'));
    }
};

TEST_F(FlashWrite, AFreshImageIsWrittenVerifiedAndBootsAndTheSameImageAgainIsOnlyCompared)
{
    LoadImage(Code());
    StartCleared();
    // Old firmware in the gap must not survive under the new header.
    simLoader->Poke(0x20000, Pattern(0x100, 9));
    ASSERT_EQ(Write(), 1);
    EXPECT_EQ(Flash(kSector1 + 0x100, 0xFF00), Code().at(kSector1 + 0x100));
    EXPECT_EQ(Flash(kSector3, 0x10000), Code().at(kSector3));
    EXPECT_EQ(Flash(0x20000, 0x100), std::string(0x100, '\xFF'));
    EXPECT_EQ(Addresses(kLoaderEraseSector), (std::vector<uint32_t>{0x10000, 0x20000, 0x30000}));
    EXPECT_TRUE(Logged("  WRITING FLASH AT 0x030000"));
    EXPECT_TRUE(Logged("  ERASING FLASH AT 0x020000 (no data)"));
    EXPECT_TRUE(Logged("  SKIPPING 0x020000, 65536 bytes (no data)"));
    ASSERT_EQ(loader.CreateProgramHeader(port, &dlg), 1);
    EXPECT_EQ(simLoader->WouldBoot(2), "");

    dlg.ClearLog();
    simLoader->ClearFrames();
    ASSERT_EQ(Write(), 1);
    EXPECT_EQ(simLoader->Count(kLoaderEraseSector), 0);
    EXPECT_EQ(simLoader->Count(kLoaderWriteMemory), 0);
    EXPECT_TRUE(Logged("  SKIPPING 0x030000"));
    EXPECT_EQ(simLoader->WouldBoot(2), "");
}

TEST_F(FlashWrite, A16KChangeInsideOneSectorRewritesOnlyThatSector)
{
    LoadImage(Code());
    StartCleared();
    ASSERT_EQ(Write(), 1);
    Segments changed = Code();
    changed[kSector3].replace(0x4000, 0x4000, Pattern(0x4000, 77));
    LoadImage(changed, "changed.zef");
    simLoader->ClearFrames();
    ASSERT_EQ(Write(), 1);
    EXPECT_EQ(Addresses(kLoaderEraseSector), std::vector<uint32_t>{kSector3});
    EXPECT_EQ(Flash(kSector3, 0x10000), changed.at(kSector3));
}

TEST_F(FlashWrite, ABlockWhoseCrcFailsIsRewrittenWithinTenRetriesAndElevenFailuresStopInTheLoader)
{
    LoadImage({{kSector1 + 0x100, Pattern(0x3F00, 5)}});
    StartCleared();
    simLoader->FailNext(kLoaderWriteMemory, {.kind = sim::LoaderFaultKind::CorruptWrite});
    ASSERT_EQ(Write(), 1);
    EXPECT_TRUE(Logged("  RETRYING 1/10"));
    EXPECT_EQ(Flash(kSector1 + 0x100, 0x3F00), Pattern(0x3F00, 5));

    dlg.ClearLog();
    simLoader->ClearFrames();
    simLoader->Poke(kSector1 + 0x200, "\x01");  // differs again
    simLoader->FailNext(kLoaderWriteMemory, {.kind = sim::LoaderFaultKind::CorruptWrite}, 1000000);
    EXPECT_EQ(Write(), 0);
    EXPECT_TRUE(Logged("  RETRYING 10/10"));
    EXPECT_FALSE(Logged("  RETRYING 11/10"));
    EXPECT_EQ(simLoader->Count(kLoaderEraseSector), 11);
    EXPECT_EQ(simLoader->Mode(), kModeLoaderGen1);
    simLoader->ClearFaults();
}

TEST_F(FlashWrite, RangesTheFirstGenerationMustNotWriteAreRefusedBeforeAnyFrame)
{
    struct Case {
        const char* what;
        uint32_t address;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"a section in the boot sector", 0x2000, {}},
        {"a section beyond the flash", 0x300000,
         {"Illegal address range 300000...30FFFF", "CPUFLASH FFFFFFF...000000", "EFLASH 000000...1FFFFF",
          "RAM 400000...4FFFFF"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadImage({{c.address, Pattern(0x100, 2)}});
        StartInLoader("loader-gen1.json", false);
        EXPECT_EQ(Write(), 0);
        EXPECT_EQ(Lines(), c.lines);
        EXPECT_TRUE(simLoader->Frames().empty());
        port.Close();
    }
}

TEST_F(FlashWrite, AnOddWriteBlockSizeStillWritesEvenFlashAddresses)
{
    LoadImage({{kSector1 + 0x100, Pattern(0x1000, 6)}});
    StartInLoader("loader-gen1.json", false);
    loader.SetWriteBlockSize(7);
    ASSERT_EQ(Write(), 1);
    for (uint32_t a : Addresses(kLoaderWriteMemory))
        ASSERT_EQ(a % 2, 0u) << a;
    EXPECT_EQ(Flash(kSector1 + 0x100, 0x1000), Pattern(0x1000, 6));
}

TEST_F(FlashWrite, TheProgramHeaderVouchesOnlyForTheFilesCode)
{
    LoadImage(Code());
    StartCleared();
    ASSERT_EQ(Write(), 1);
    // One byte that the flash lost after the check: the header must not be written over it.
    simLoader->Poke(kSector3 + 0x1234, std::string(1, '\0'));
    EXPECT_EQ(loader.CreateProgramHeader(port, &dlg), 0);
    EXPECT_TRUE(Logged("CODE CRC FAILED: NO PRG HEADER WRITTEN"));
    EXPECT_EQ(simLoader->WouldBoot(2), "no program header");
}

// Replies that are not for what was asked are not used: a stale read reply for another address,
// and a flash identification whose checksum is wrong, are asked for once more.
TEST_F(FlashWrite, RepliesForAnotherAddressOrWithABadChecksumAreAskedForAgain)
{
    Start("loader-gen1.json", Line::Pty);
    simLoader->SetMode(kModeLoaderGen1);
    std::string bytes(16, '\0');
    simLoader->FailNext(kLoaderReadMemory, {.kind = sim::LoaderFaultKind::OtherAddress});
    ASSERT_EQ(loader.ReadMemory(port, &dlg, reinterpret_cast<uint8_t*>(bytes.data()), 16, 0x3F00), 1);
    EXPECT_EQ(bytes, Flash(0x3F00, 16));
    EXPECT_TRUE(Logged("Response address error!"));
    simLoader->FailNext(kLoaderReadMemory, {.kind = sim::LoaderFaultKind::OtherAddress}, 2);
    EXPECT_EQ(loader.ReadMemory(port, &dlg, reinterpret_cast<uint8_t*>(bytes.data()), 16, 0x3F00), 0);

    uint16_t manufacturer = 0;
    uint16_t type = 0;
    simLoader->FailNext(kLoaderFlashId, {.kind = sim::LoaderFaultKind::BadChecksum});
    EXPECT_EQ(loader.ReadFlashId(port, &dlg, 0, manufacturer, type), 1);
    EXPECT_EQ(type, 0x2249);
    simLoader->FailNext(kLoaderFlashId, {.kind = sim::LoaderFaultKind::BadChecksum}, 2);
    EXPECT_EQ(loader.ReadFlashId(port, &dlg, 0, manufacturer, type), 0);
    EXPECT_TRUE(Logged("FLASH ID REPLY INVALID"));
}

} // namespace
