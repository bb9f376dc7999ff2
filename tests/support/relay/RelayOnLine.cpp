/*
 * Turns a fixture, given as JSON text or as a shipped file's name, into a device, puts it in a
 * simulator and starts that on a line. The JSON overloads parse first and then call the device
 * overloads, so both take the same start path. The preparation runs before the line is opened, so
 * the first request already meets the changed commands and front ends. Failures are recorded with
 * ADD_FAILURE, which does not stop the test: the caller gets an empty text, an empty optional,
 * false or a null pointer and has to look at it.
 */
#include "RelayOnLine.h"

#include "device/DeviceFixture.h"
#include "platform/PortNameMap.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

QString ShippedFixturePath(const std::string& name)
{
    return QStringLiteral(ZOLT_SIM_DEVICES_DIR "/") + QString::fromStdString(name);
}

std::unique_ptr<sim::CSimulator> MakeRelay(sim::CSimDevice device, const RelayPreparation& prepare)
{
    auto relay = std::make_unique<sim::CSimulator>(std::move(device));
    // The default preparation is an empty std::function, and calling that would throw
    // std::bad_function_call.
    if (prepare)
        prepare(*relay);
    return relay;
}

} // namespace

namespace {

QByteArray FixtureFileText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "no fixture " << path.toStdString();
        return {};
    }
    return file.readAll();
}

}  // namespace

QByteArray ShippedFixtureText(const std::string& name)
{
    return FixtureFileText(ShippedFixturePath(name));
}

QByteArray TestFixtureText(const std::string& path)
{
    return FixtureFileText(QString(ZOLT_TEST_DATA_DIR) + '/' + QString::fromStdString(path));
}

std::string ShippedItems(const std::string& fixture, const std::vector<std::string>& names)
{
    // A text that is unreadable or not JSON ends up as an empty array here, so each requested name
    // is then reported as missing.
    const QJsonArray items = QJsonDocument::fromJson(ShippedFixtureText(fixture)).object().value("items").toArray();
    std::string joined;
    for (const std::string& name : names) {
        const auto item = std::find_if(items.begin(), items.end(), [&](const QJsonValue& value) {
            return value.toObject().value("name").toString().toStdString() == name;
        });
        if (item == items.end()) {
            ADD_FAILURE() << "the shipped fixture " << fixture << " has no item " << name;
            continue;
        }
        // The comma depends on what is already joined, not on the index, so a name that was
        // skipped leaves no stray comma.
        if (!joined.empty())
            joined += ",\n";
        joined += QJsonDocument(item->toObject()).toJson(QJsonDocument::Compact).toStdString();
    }
    return joined;
}

std::optional<sim::CSimDevice> RelayDevice(const QByteArray& json)
{
    std::string error;
    std::optional<sim::CSimDevice> device = sim::ParseDeviceFixture(json, "relay", error);
    if (!device)
        ADD_FAILURE() << "the relay's fixture: " << error;
    return device;
}

std::optional<sim::CSimDevice> ShippedRelayDevice(const std::string& name)
{
    std::string error;
    std::optional<sim::CSimDevice> device = sim::LoadDeviceFixture(ShippedFixturePath(name), error);
    if (!device)
        ADD_FAILURE() << "the shipped fixture " << name << ": " << error;
    return device;
}

RelayPreparation WithCommands(std::function<void(sim::CCommandTable&)> commands)
{
    // The list is moved into the lambda because the preparation runs after this call has returned.
    return [commands = std::move(commands)](sim::CSimulator& relay) {
        if (commands)
            commands(relay.Commands());
    };
}

RelayPreparation FrontEnds(std::vector<sim::FrontEndFactory> frontEnds)
{
    return [frontEnds = std::move(frontEnds)](sim::CSimulator& relay) {
        for (const sim::FrontEndFactory& frontEnd : frontEnds)
            relay.AddFrontEnd(frontEnd);
    };
}

bool ServeOnCom(sim::CSimulator& relay, int comNumber)
{
    if (!relay.StartPty()) {
        ADD_FAILURE() << "no pseudo-terminal for the relay";
        return false;
    }
    // The terminal's path is known only after StartPty has succeeded, so the port name is mapped
    // last.
    platform::CPortNameMap::Current().SetOverride(comNumber, relay.PtyPath());
    return true;
}

std::unique_ptr<sim::CSimulator> StartRelayOnCom(sim::CSimDevice device, int comNumber, const RelayPreparation& prepare)
{
    auto relay = MakeRelay(std::move(device), prepare);
    // The condition is evaluated before the move, so the relay is still owned here while it
    // starts; on failure it is destroyed on return.
    return ServeOnCom(*relay, comNumber) ? std::move(relay) : nullptr;
}

std::unique_ptr<sim::CSimulator> StartRelayOnCom(const QByteArray& json, int comNumber, const RelayPreparation& prepare)
{
    std::optional<sim::CSimDevice> device = RelayDevice(json);
    return device ? StartRelayOnCom(std::move(*device), comNumber, prepare) : nullptr;
}

std::unique_ptr<sim::CSimulator> StartRelayOnTcp(sim::CSimDevice device, const RelayPreparation& prepare)
{
    auto relay = MakeRelay(std::move(device), prepare);
    // Port 0 lets the system pick a free port, so tests running side by side do not compete for
    // one.
    if (!relay->StartTcp(0)) {
        ADD_FAILURE() << "no loopback port for the relay";
        return nullptr;
    }
    return relay;
}

std::unique_ptr<sim::CSimulator> StartRelayOnTcp(const QByteArray& json, const RelayPreparation& prepare)
{
    std::optional<sim::CSimDevice> device = RelayDevice(json);
    return device ? StartRelayOnTcp(std::move(*device), prepare) : nullptr;
}
