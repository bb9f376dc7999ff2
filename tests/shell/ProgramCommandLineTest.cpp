/*
 * Checks that the current command line falls back to one without options when none is installed,
 * using a stub with fixed answers that is installed and then taken away again.
 */
#include "shell/ProgramCommandLine.h"

#include <gtest/gtest.h>

namespace {

class ProductionLine : public IProgramCommandLine {
public:
    bool HasOption(std::string_view option) const override { return option == "-production"; }
    bool IsProductionMode() const override { return true; }
    int GetReadBlockSizeOption() const override { return 512; }
    int GetWriteBlockSizeOption() const override { return 256; }
    int32_t GetVidOption() const override { return 5; }
    std::string GetSerialNumberOption() const override { return "1234"; }
    std::string GetOrderCodeOption() const override { return "V55"; }
};

} // namespace

TEST(ProgramCommandLine, WithoutTheApplicationTheCommandLineIsEmpty)
{
    EXPECT_FALSE(IProgramCommandLine::Current().IsProductionMode());
    // An absent vid reads as -1, an absent block size as 0.
    EXPECT_EQ(IProgramCommandLine::Current().GetVidOption(), -1);
    EXPECT_EQ(IProgramCommandLine::Current().GetReadBlockSizeOption(), 0);
    const ProductionLine line;
    IProgramCommandLine::SetCurrent(&line);
    EXPECT_TRUE(IProgramCommandLine::Current().IsProductionMode());
    EXPECT_EQ(IProgramCommandLine::Current().GetWriteBlockSizeOption(), 256);
    // `line` is a local object installed by its address, so it has to be taken out before it
    // leaves scope.
    IProgramCommandLine::SetCurrent(nullptr);
    EXPECT_FALSE(IProgramCommandLine::Current().HasOption("-production"));
}
