// Writing the Q47 generation's CPU flash and external flash through the relay's RAM buffer: chunks
// compressed where that is shorter and unpacked by the simulator's own expander, burnt, proved by
// CRC and validated; nothing rewritten that already matches, and a CPU flash that could not be
// burnt stops the update.

#include "FlashImageFixture.h"

namespace {

// Bytes that compress well: a short table repeated with a slow drift.
std::string Compressible(size_t size, uint8_t seed)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i % 16) * 3 + seed + i / 4096 % 4);
    return bytes;
}

class FlashQ47 : public FlashImageTest {
protected:
    Segments Code() const
    {
        return {{0x000000, Compressible(0x8000, 1)},
                {0x400200, Compressible(0x3E00, 2)},
                {0x404000, Pattern(0x4000, 4)},
                {0x410000, Compressible(0x40000, 5)}};
    }
    int Write() { return loader.WriteFirmwareCode(port, &dlg, *loader.File().CodeSection()); }
    // The sizes of the buffers asked for.
    std::vector<uint32_t> Buffers() const { return Addresses(kLoaderAllocBuffer); }
};

TEST_F(FlashQ47, AFreshImageIsWrittenInChunksVerifiedValidatedAndBoots)
{
    LoadImage(Code());
    StartInLoader("loader-q47.json", true);
    const std::string identity = Flash(0x400000, 0x100);
    ASSERT_EQ(Write(), 1);
    EXPECT_EQ(Flash(0x000000, 0x8000), Code().at(0x000000));
    EXPECT_EQ(Flash(0x400200, 0x3E00), Code().at(0x400200));
    EXPECT_EQ(Flash(0x404000, 0x4000), Code().at(0x404000));
    EXPECT_EQ(Flash(0x410000, 0x40000), Code().at(0x410000));
    // The boot header keeps the relay's identity.
    EXPECT_EQ(Flash(0x400002, 4), identity.substr(2, 4));
    // A ZOLT 812 takes its external flash in 64 KB chunks.
    EXPECT_EQ(Buffers(), (std::vector<uint32_t>{0x8000, 0x10000, 0x10000, 0x10000, 0x10000, 0x10000}));
    EXPECT_TRUE(Logged("IFLASH CODE 000000...007FFF"));
    EXPECT_TRUE(Logged("EFLASH CODE 400000...44FFFF"));
    // Random bytes travel as they are, the others compressed and unpacked in place.
    EXPECT_TRUE(Logged(" 25% WR 16k RAM=204000 (ROM=404000)"));
    EXPECT_GT(simLoader->Count(kLoaderUnpackBuffer), 10);
    EXPECT_TRUE(Logged(" Validated upto 0x44FFFF"));
    ASSERT_EQ(loader.CreateProgramHeader(port, &dlg), 1);
    EXPECT_EQ(simLoader->WouldBoot(1), "");

    dlg.ClearLog();
    simLoader->ClearFrames();
    ASSERT_EQ(Write(), 1);
    EXPECT_EQ(simLoader->Count(kLoaderBurnBuffer), 0);
    EXPECT_EQ(simLoader->Count(kLoaderWriteMemory), 0);
    EXPECT_EQ(simLoader->Count(kLoaderValidate), 5);
    EXPECT_EQ(simLoader->WouldBoot(1), "");
}

TEST_F(FlashQ47, ExternalFlashGoesIn256KChunksAfterTheFirstOnOtherSoftwareTypes)
{
    LoadImage(Code());
    StartInLoader("loader-q47-815.json", true);
    ASSERT_EQ(Write(), 1);
    EXPECT_EQ(Buffers(), (std::vector<uint32_t>{0x8000, 0x10000, 0x40000}));
    EXPECT_EQ(Flash(0x410000, 0x40000), Code().at(0x410000));
}

TEST_F(FlashQ47, AFailedUnpackIsRetriedAndAFailedCpuFlashBurnStopsTheUpdate)
{
    LoadImage(Code());
    StartInLoader("loader-q47.json", true);
    simLoader->FailNext(kLoaderUnpackBuffer, {.kind = sim::LoaderFaultKind::ErrorStatus, .code = 0xFF}, 2);
    simLoader->FailNext(kLoaderBurnBuffer, {.kind = sim::LoaderFaultKind::ErrorStatus, .code = 0x91});
    EXPECT_EQ(Write(), 0);
    EXPECT_TRUE(Logged("COULD NOT UNPACK 200000"));
    EXPECT_TRUE(Logged("  RETRYING 1/10"));
    EXPECT_TRUE(Logged("CPU FLASH NOT WRITTEN AT 000000: UPDATE STOPPED"));
    // Nothing more was sent for that image: one burn, no external flash buffer.
    EXPECT_EQ(simLoader->Count(kLoaderBurnBuffer), 1);
    EXPECT_EQ(Buffers(), std::vector<uint32_t>{0x8000});
}

TEST_F(FlashQ47, AFlashObjectIsBurntWhereItIsMeant)
{
    Load("gen1-update.zef");
    StartInLoader("loader-q47.json", true);
    const std::string object = Pattern(0x3000, 8) + Compressible(0x5000, 9);
    ASSERT_EQ(loader.WriteFlashObjectCompressed(port, &dlg, 0x600000,
                                                {reinterpret_cast<const uint8_t*>(object.data()), object.size()}),
              1);
    EXPECT_EQ(Flash(0x600000, object.size()), object);
    EXPECT_EQ(simLoader->Count(kLoaderCrc), 0);
    EXPECT_EQ(simLoader->Count(kLoaderValidate), 0);
}

} // namespace
