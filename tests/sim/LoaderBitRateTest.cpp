// A relay keeps the port rate its firmware was set to: the firmware comes back from the loader,
// and from a restart, at that rate and not at the one the relay started with. The firmware the
// loader boots starts as after a reset, and a Q47 loader started after the database text tells
// its rate.

#include "Simulator.h"
#include "TestClient.h"
#include "device/DeviceFixture.h"
#include "device/SimMaintenance.h"
#include "stages/LoaderStage.h"

#include <QFile>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

// [N][0xB0][NOT of the sum of the first N bytes]: 0x02 + 0xB0 = 0xB2, NOT 0x4D.
const std::string kLeaveFrame("\x02\xB0\x4D", 3);
const std::string kOkStatus("\x01\x00", 2);

struct LoaderRelay {
    std::shared_ptr<sim::CSimLoader> loader;
    std::unique_ptr<sim::CSimulator> relay;

    uint32_t LineRate()
    {
        return relay->WithDevice([](const sim::CSimDevice& device) { return device.line.bitRate; });
    }
    // The relay moves its line once its answer has left, which the client may read first.
    uint32_t LineRateOnceSettled(uint32_t expected)
    {
        for (int wait = 0; wait < 100 && LineRate() != expected; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return LineRate();
    }
};

std::unique_ptr<LoaderRelay> StartLoaderRelay(const char* fixture)
{
    QFile file(QStringLiteral(ZOLT_SIM_DEVICES_DIR "/") + fixture);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    const QByteArray json = file.readAll();
    std::string error;
    std::optional<sim::CSimDevice> device = sim::ParseDeviceFixture(json, fixture, error);
    const std::optional<sim::MaintenanceConfig> maintenance = sim::ParseMaintenance(json, error);
    if (!device || !maintenance)
        return nullptr;
    auto r = std::make_unique<LoaderRelay>();
    r->loader = std::make_shared<sim::CSimLoader>(sim::LoaderConfigFor(*maintenance));
    r->relay = std::make_unique<sim::CSimulator>(std::move(*device));
    sim::RegisterMaintenanceCommands(r->relay->Commands(), r->loader, *maintenance);
    r->relay->AddFrontEnd(sim::MakeLoaderFrontEnd(r->loader));
    if (!r->relay->StartTcp())
        return nullptr;
    return r;
}

TEST(SimLoaderBitRate, FirmwareComesBackAtTheRateItWasSetTo)
{
    struct Case {
        const char* what;
        const char* fixture;
        std::vector<const char*> set;  // rates set before the relay goes to its loader
        uint32_t loaderRate;           // the boot code's or the Q47 loader's
        uint32_t afterwards;
    } const cases[] = {
        {"Q47, its rate never set", "loader-q47.json", {}, 38400, 38400},
        {"Q47 set to 115200", "loader-q47.json", {"115200"}, 38400, 115200},
        {"first generation set to 115200", "loader-gen1.json", {"115200"}, 38400, 115200},
        {"first generation set up and back", "loader-gen1.json", {"115200", "19200"}, 38400, 19200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<LoaderRelay> r = StartLoaderRelay(c.fixture);
        ASSERT_NE(r, nullptr);
        auto client = CTestClient::Tcp(r->relay->TcpPort());
        ASSERT_NE(client, nullptr);
        for (const char* rate : c.set) {
            const std::string line = std::string("s LocalPortBitRate=") + rate + "\r\n";
            EXPECT_EQ(client->Ask(line), line + "\r\n> ");
        }
        ASSERT_TRUE(client->Send("!swload!\r\n"));
        const std::string text = client->ReadUntil("BAUDRATE 38400\r\n");
        ASSERT_TRUE(text.ends_with("BAUDRATE 38400\r\n")) << text.substr(0, 200);
        EXPECT_EQ(r->LineRateOnceSettled(c.loaderRate), c.loaderRate);

        if (std::string_view(c.fixture) == "loader-q47.json") {
            EXPECT_EQ(client->ReadUntil("\r\n"), "*  Bitrate: 38400\r\n");
        }

        ASSERT_TRUE(client->Send(kLeaveFrame));
        EXPECT_EQ(client->ReadCount(2), kOkStatus);
        EXPECT_EQ(r->LineRateOnceSettled(c.afterwards), c.afterwards);
        const std::string booted = client->ReadUntil("**  Initialization finished\r\n", 15000);
        EXPECT_TRUE(booted.ends_with("**  Initialization finished\r\n")) << booted;
        EXPECT_EQ(client->Ask("\r\n"), "\r\n\r\n> ");

        // A restart keeps the setting, and the line with it.
        ASSERT_TRUE(client->Send("reset\r\n"));
        const std::string restart = client->ReadUntil("**  Initialization finished\r\n", 15000);
        EXPECT_TRUE(restart.ends_with("**  Initialization finished\r\n")) << restart;
        EXPECT_EQ(r->LineRate(), c.afterwards);
        EXPECT_EQ(r->relay->Value("LocalPortBitRate"), std::to_string(c.afterwards));
        r->relay->Stop();
    }
}

// The firmware the loader boots is silent for the fixture's restart time, hears nothing then,
// and prints its start-up lines before it answers; a Q47 loader started after the text (or its
// "[@@") tells its rate half a second later at the rate it runs at.
TEST(SimLoaderBitRate, BootedFirmwareStartsAsAfterAResetAndTheQ47LoaderTellsItsRate)
{
    const std::unique_ptr<LoaderRelay> r = StartLoaderRelay("loader-q47.json");
    ASSERT_NE(r, nullptr);
    auto client = CTestClient::Tcp(r->relay->TcpPort());
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(client->Send("!swload!\r\n"));
    ASSERT_TRUE(client->ReadUntil("BAUDRATE 38400\r\n").ends_with("BAUDRATE 38400\r\n"));
    const auto textEnd = std::chrono::steady_clock::now();
    EXPECT_EQ(client->ReadUntil("\r\n", 3000), "*  Bitrate: 38400\r\n");
    EXPECT_GE(std::chrono::steady_clock::now() - textEnd, std::chrono::milliseconds(400));

    const int restarts = r->relay->Restarts();
    ASSERT_TRUE(client->Send(kLeaveFrame));
    EXPECT_EQ(client->ReadCount(2), kOkStatus);
    const auto left = std::chrono::steady_clock::now();
    ASSERT_TRUE(client->Send("v\r\n")); // lost in the restart
    EXPECT_EQ(client->ReadUntil("**  WARM START\r\n", 15000), "**  WARM START\r\n");
    const auto firstLineAt = std::chrono::steady_clock::now();
    EXPECT_GE(firstLineAt - left, std::chrono::milliseconds(950)); // the fixture's second of silence
    EXPECT_LT(firstLineAt - left, std::chrono::milliseconds(4000));
    EXPECT_EQ(client->ReadUntil("**  Initialization finished\r\n", 15000),
              "**  Initializing ...\r\n**  Panel thread created\r\n**  Nonvolatile records\r\n"
              "**  Initialization finished\r\n");
    EXPECT_GE(std::chrono::steady_clock::now() - firstLineAt, std::chrono::milliseconds(790)); // 200 ms apart
    EXPECT_EQ(r->relay->Restarts(), restarts + 1);
    EXPECT_EQ(client->Ask("\r\n"), "\r\n\r\n> ");
    r->relay->Stop();
}

} // namespace
