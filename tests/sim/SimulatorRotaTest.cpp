// Several relays behind one port: each connection reaches the next relay in turn, and a relay
// that restarted while its client was on takes the client's next connection itself.

#include "Simulator.h"
#include "SimulatorRota.h"
#include "TestClient.h"
#include "TestDevice.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string RelayWithSerial(const char* serial)
{
    std::string json = kSmallRelay;
    json.replace(json.find("4711"), 4, serial);
    return json;
}

TEST(SimulatorRotaThreads, ConnectionsGoToTheRelaysInTurnAndARestartedRelayKeepsItsClient)
{
    sim::CSimulator first(TestDevice(RelayWithSerial("1").c_str()));
    sim::CSimulator second(TestDevice(RelayWithSerial("2").c_str()));
    sim::CSimulator third(TestDevice(RelayWithSerial("3").c_str()));
    sim::CSimulatorRota rota({&first, &second, &third});
    std::string why;
    ASSERT_TRUE(rota.Start(0, why)) << why;
    struct Step {
        const char* serial;  // the relay the connection reaches
        bool reset;          // the client has it restart before it goes
    };
    const Step steps[] = {{"1", false}, {"2", true}, {"2", false}, {"3", false}, {"1", false}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.serial);
        auto client = CTestClient::Tcp(rota.Port());
        ASSERT_NE(client, nullptr);
        EXPECT_EQ(client->Ask("g SerNo\r\n"), std::string("g SerNo\r\n") + step.serial + "\r\n\r\n> ");
        if (step.reset) {
            ASSERT_TRUE(client->Send("reset\r\n"));
            client->ReadUntil("> ", 1000);
        }
    }
    EXPECT_EQ(rota.Connections(), 5);
    rota.Stop();
}

} // namespace
