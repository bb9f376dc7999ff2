#pragma once
// The simulated relays of the maintenance tests, started from their fixtures in
// sim/devices/make-loader-relays.py on a pseudo-terminal or over TCP, with the port open to them at
// 38400 bit/s and a loader whose work folder lies in the test's temporary folder.

#include "../comm/PortTestSupport.h"

#include "loader/FirmwareLoader.h"

#include "comm/TcpPort.h"
#include "device/DeviceFixture.h"
#include "device/SimLoader.h"
#include "device/SimMaintenance.h"
#include "stages/LoaderStage.h"
#include "RelayOnLine.h"
#include "Simulator.h"

#include <QFile>

#include <string>
#include <thread>
#include <vector>


enum class Line { Pty, Tcp };

inline const char* Name(Line line)
{
    return line == Line::Pty ? "pty" : "tcp";
}

class LoaderRelayTest : public PortTest {
protected:
    void SetUp() override
    {
        PortTest::SetUp();
        SetTimeouts(8000, kRelaySilenceMs, 8000);
        tcp.Settings() = port.Settings();
        dlg.Create();
        ASSERT_TRUE(loader.SetWorkFolder(temp.File("work")));
    }

    void TearDown() override
    {
        tcp.Close();
        if (relay)
            relay->Stop();
        PortTest::TearDown();
    }

    // The relay of `fixture` on `line`, and the port open to it at 38400 bit/s; `adjust` may
    // set the loader's state to begin with.
    void Start(const char* fixture, Line line, void (*adjust)(sim::LoaderConfig&) = nullptr)
    {
        QFile file(QStringLiteral(ZOLT_SIM_DEVICES_DIR "/") + fixture);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << fixture;
        const QByteArray json = file.readAll();
        std::string error;
        auto device = sim::ParseDeviceFixture(json, fixture, error);
        ASSERT_TRUE(device.has_value()) << error;
        auto maintenance = sim::ParseMaintenance(json, error);
        ASSERT_TRUE(maintenance.has_value()) << error;
        config = *maintenance;
        sim::LoaderConfig loaderConfig = sim::LoaderConfigFor(config);
        if (adjust != nullptr)
            adjust(loaderConfig);
        simLoader = std::make_shared<sim::CSimLoader>(loaderConfig);
        if (relay)
            relay->Stop();
        const RelayPreparation prepare = [this](sim::CSimulator& r) {
            sim::RegisterMaintenanceCommands(r.Commands(), simLoader, config);
            r.AddFrontEnd(sim::MakeLoaderFrontEnd(simLoader));
        };
        if (line == Line::Pty) {
            relay = StartRelayOnCom(std::move(*device), kRelayComNumber, prepare);
            ASSERT_NE(relay, nullptr);
            ASSERT_TRUE(port.Open(u"COM7", 38400));
            active = &port;
        } else {
            relay = StartRelayOnTcp(std::move(*device), prepare);
            ASSERT_NE(relay, nullptr);
            tcp.Settings().networkAddress = u"127.0.0.1";
            tcp.Settings().networkPort = std::to_string(relay->TcpPort());
            ASSERT_TRUE(tcp.Open(u"Network", 0, &dlg));
            active = &tcp;
        }
    }

    // The first generation's update file loaded and the relay of `fixture` taken into its loader.
    int EnterLoader(const char* fixture)
    {
        Load("gen1-update.zef");
        Start(fixture, Line::Pty);
        return loader.StartUpdate(port, &dlg, false, false, &text, &mode);
    }

    void Load(const char* zef)
    {
        ASSERT_EQ(loader.LoadFirmwareFile(QStringLiteral(ZOLT_TEST_DATA_DIR "/loader/") + zef), 1) << loader.LoadError();
    }

    uint32_t SimRate()
    {
        return relay->WithDevice([](sim::CSimDevice& d) { return d.line.bitRate; });
    }
    std::vector<std::string> Log() const { return LogTexts(dlg); }
    bool Logged(const std::string& line) const { return Contains(Log(), line); }
    static QByteArray Contents(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The database text as the relay sent it, up to its "END".
    QByteArray SentText() const
    {
        const std::string text = sim::DatabaseText(config);
        return QByteArray::fromStdString(text.substr(0, text.find("END\r\n") + 3));
    }

    platform::ScopedClockSpeed fast{5};
    CProgressLogDlg dlg;
    CFirmwareLoader loader;
    sim::MaintenanceConfig config;
    std::shared_ptr<sim::CSimLoader> simLoader;
    std::unique_ptr<sim::CSimulator> relay;
    CTcpPort tcp;
    CComPort* active = nullptr;
    CFirmwareLoader::DbTextBuffer text;
    int mode = 0;
};
