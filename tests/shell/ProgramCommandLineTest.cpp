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
    EXPECT_FALSE(ProgramCommandLine().IsProductionMode());
    EXPECT_EQ(ProgramCommandLine().GetVidOption(), -1);
    EXPECT_EQ(ProgramCommandLine().GetReadBlockSizeOption(), 0);
    const ProductionLine line;
    SetProgramCommandLine(&line);
    EXPECT_TRUE(ProgramCommandLine().IsProductionMode());
    EXPECT_EQ(ProgramCommandLine().GetWriteBlockSizeOption(), 256);
    SetProgramCommandLine(nullptr);
    EXPECT_FALSE(ProgramCommandLine().HasOption("-production"));
}
