// The first generation's boot code update against the simulated relay: sectors that differ are
// erased and written, equal ones only compared, a weak sector gets a second pass, the relay keeps
// its own header values, and files that are no boot code are refused before anything is erased.

#include "FlashImageFixture.h"

#include "FakeHost.h"

#include <algorithm>

namespace {

constexpr uint32_t kHeader = 0x3F00;

// A boot header as a production file carries it: no serial number, the file's own HW version,
// order code and memory sizes (which the update must not take over), a new boot code text.
std::string FileBootHeader()
{
    std::string h(256, '\xFF');
    const auto put = [&](size_t at, const std::string& text) { h.replace(at, text.size() + 1, text + '\0'); };
    put(12, "9.9");
    put(24, "$Revision: 6.1 $");
    put(56, "ZOLT relay boot block");
    put(88, "FILE-ORDER");
    h.replace(120, 4, std::string("\x00\x20\x00\x00", 4));
    return h;
}

class BootCode : public FlashImageTest {
protected:
    void SetUp() override
    {
        FlashImageTest::SetUp();
        IHost::SetCurrent(&host);
    }

    // New code in sector 0 with its header, new bytes in 0x4000, nothing for 0x6000, and the
    // relay's own bytes for 0x8000..0xFFFF.
    Segments WholeBootFile() const
    {
        return {{0x0000, Pattern(kHeader, 1) + FileBootHeader()},
                {0x4000, Pattern(0x2000, 2)},
                {0x8000, Flash(0x8000, 0x8000)}};
    }
    // Writes into the first generation's flash (RAM begins at 0x400000).
    size_t FlashWrites() const
    {
        const std::vector<uint32_t> writes = Addresses(kLoaderWriteMemory);
        return static_cast<size_t>(std::count_if(writes.begin(), writes.end(), [](uint32_t a) { return a < 0x400000; }));
    }
    int Count(const std::string& line) const
    {
        const std::vector<std::string> log = Log();
        return static_cast<int>(std::count(log.begin(), log.end(), line));
    }

    ScopedFakeHost host;
};

TEST_F(BootCode, WritesTheSectorsThatDifferAndKeepsTheRelaysOwnHeaderValues)
{
    Start("loader-gen1.json", Line::Pty);
    const std::string program = Flash(0x10000, 0x100);
    LoadImage(WholeBootFile());
    ASSERT_EQ(loader.UpdateBootCode(&port, &dlg), 1) << Shown();
    EXPECT_TRUE(Logged("TRANSMITTING BOOT-CODE"));
    EXPECT_TRUE(Logged("   Erasing FLASH sectors 000000...003FFF"));
    EXPECT_TRUE(Logged("   Writing FLASH 004000...005FFF"));
    EXPECT_TRUE(Logged("   No differencies found at 008000, 32768 bytes"));
    EXPECT_FALSE(Logged("Comparing data at 006000, 8192 bytes"));  // the file has nothing there
    EXPECT_TRUE(Logged("Writing succesfull"));
    EXPECT_EQ(Addresses(kLoaderEraseSector), (std::vector<uint32_t>{0x0000, 0x4000}));

    EXPECT_EQ(Flash(0, kHeader), Pattern(kHeader, 1));
    EXPECT_EQ(Flash(0x4000, 0x2000), Pattern(0x2000, 2));
    const std::string header = Flash(kHeader, 256);
    EXPECT_EQ(header.substr(2, 4), std::string("\x00\x00\x16\x2E", 4));  // serial number 5678
    EXPECT_EQ(header.substr(6, 6), std::string("\x07\xE3\x05\x0E\x09\x1E", 6));  // born 2019-05-14 09:30
    EXPECT_EQ(header.substr(88, 14), std::string("ZOLT210-A1-B2\0", 14));
    EXPECT_EQ(header.substr(24, 17), std::string("$Revision: 6.1 $\0", 17));
    EXPECT_EQ(header.substr(12, 11), std::string(11, '\xFF'));   // neither the file's nor the relay's
    EXPECT_EQ(header.substr(120, 20), std::string(20, '\xFF'));  // the file's sizes are not taken
    EXPECT_EQ(Flash(0x10000, 0x100), program);
    EXPECT_EQ(simLoader->Mode(), kModeFirmware);
}

TEST_F(BootCode, AWeakSectorIsBroughtToTheFilesBytesInASecondPass)
{
    Start("loader-gen1-weak.json", Line::Pty);
    LoadImage(WholeBootFile());
    ASSERT_EQ(loader.UpdateBootCode(&port, &dlg), 1) << Shown();
    EXPECT_EQ(Count("Comparing data at 004000, 8192 bytes"), 3);
    EXPECT_EQ(Count("   Erasing FLASH sectors 004000...005FFF"), 2);
    EXPECT_EQ(Count("   No differencies found at 004000, 8192 bytes"), 1);
    EXPECT_EQ(Flash(0x4000, 0x2000), Pattern(0x2000, 2));
    EXPECT_EQ(simLoader->Mode(), kModeFirmware);
}

TEST_F(BootCode, ASectorStillWrongAfterThreePassesStopsTheUpdateInTheLoader)
{
    Start("loader-gen1.json", Line::Pty);
    LoadImage(WholeBootFile());
    simLoader->FailNext(kLoaderWriteMemory, {sim::LoaderFaultKind::CorruptWrite}, 10000);
    EXPECT_EQ(loader.UpdateBootCode(&port, &dlg), 0);
    EXPECT_EQ(Count("Comparing data at 000000, 16384 bytes"), 3);
    EXPECT_EQ(Count("   Writing FLASH 000000...003FFF"), 3);
    EXPECT_TRUE(Logged("Could not write boot code to device!!!"));
    EXPECT_TRUE(Logged("Do not power off the device!!!"));
    EXPECT_FALSE(Logged("Comparing data at 004000, 8192 bytes"));
    EXPECT_EQ(simLoader->Mode(), kModeLoaderGen1);
}

TEST_F(BootCode, AFileThatIsNoBootCodeIsRefusedBeforeAnythingIsErased)
{
    struct Case {
        const char* what;
        Segments code;
    };
    const std::vector<Case> cases = {
        {"code up to 0x5FFF", {{0x0000, Pattern(kHeader, 1) + FileBootHeader()}, {0x4000, Pattern(0x2000, 3)}}},
        {"code not from 0", {{0x0100, Pattern(kHeader - 0x100, 1) + FileBootHeader()}}},
        {"code up to 0x1FFFF", {{0x0000, Pattern(kHeader, 1) + FileBootHeader()}, {0x1FF00, Pattern(0x100, 4)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start("loader-gen1.json", Line::Pty);
        const std::string before = Flash(0, 0x10000);
        LoadImage(c.code);
        EXPECT_EQ(loader.UpdateBootCode(&port, &dlg), 0);
        EXPECT_FALSE(Logged("TRANSMITTING BOOT-CODE"));
        EXPECT_EQ(simLoader->Count(kLoaderEraseSector), 0);
        EXPECT_EQ(FlashWrites(), 0u);
        EXPECT_EQ(Flash(0, 0x10000), before);
        EXPECT_EQ(simLoader->Mode(), kModeFirmware);
        port.Close();
        dlg.ClearLog();
    }
}

TEST_F(BootCode, TheQ47GenerationIsRefused)
{
    Start("loader-q47.json", Line::Pty);
    simLoader->SetMode(kModeLoaderQ47Validate);
    const std::string boot = Flash(0x400000, 0x10000);
    LoadImage(WholeBootFile());
    EXPECT_EQ(loader.UpdateBootCode(&port, &dlg), 0);
    EXPECT_EQ(simLoader->Count(kLoaderEraseSector), 0);
    EXPECT_EQ(Flash(0x400000, 0x10000), boot);
}

} // namespace
