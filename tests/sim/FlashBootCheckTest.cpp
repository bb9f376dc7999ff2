// The flash a maintenance fixture starts with, against the simulator's boot check: a program
// header whose CRC the fixture asks to be made from the flash passes it, the fixed CRC of the
// others covers no code and fails it; the made CRC follows the flash (one byte of code changed
// and the relay would not boot).

#include "device/SimLoader.h"
#include "device/SimMaintenance.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

std::optional<sim::MaintenanceConfig> Maintenance(const char* fixture)
{
    QFile file(QStringLiteral(ZOLT_SIM_DEVICES_DIR "/") + fixture);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    std::string error;
    return sim::ParseMaintenance(file.readAll(), error);
}

TEST(FlashBootCheck, OnlyAHeaderWhoseCrcIsMadeFromTheFlashBoots)
{
    struct Case {
        const char* fixture;
        int generation;
        uint32_t codeByte;  // a byte the CRC covers
        const char* why;
    };
    const Case cases[] = {
        {"loader-gen1-booting.json", 2, 0x20000, ""},
        {"loader-q47-booting.json", 1, 0x401000, ""},
        {"loader-gen1-objects.json", 2, 0x20000, "code CRC differs from the program header"},
        {"loader-q47-objects.json", 1, 0x401000, "code CRC differs from the program header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        const std::optional<sim::MaintenanceConfig> config = Maintenance(c.fixture);
        ASSERT_TRUE(config.has_value());
        sim::CSimLoader loader(sim::LoaderConfigFor(*config));
        EXPECT_EQ(loader.WouldBoot(c.generation), c.why);
        if (std::string(c.why).empty()) {
            // One byte of the code changed behind the header's back.
            const uint8_t old = static_cast<uint8_t>(loader.Peek(c.codeByte, 1)[0]);
            loader.Poke(c.codeByte, std::string(1, static_cast<char>(old ^ 0x01)));
            EXPECT_EQ(loader.WouldBoot(c.generation), "code CRC differs from the program header");
        }
    }
}

} // namespace
