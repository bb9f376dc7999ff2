#pragma once
// The "groups" of a device fixture (see DeviceFixture.h): the relay's menu, read after its items,
// whose names the groups' entries must use.

#include <QJsonValue>

#include <optional>
#include <string>

namespace sim {

class CSimDevice;

// Adds the groups to the device; the problem, when the value is no valid list of groups.
std::optional<std::string> ReadGroupFixture(const QJsonValue& groups, CSimDevice& device);

} // namespace sim
