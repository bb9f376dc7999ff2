#pragma once
// The device options file "configs/options.xml": per device type, the order-code positions with
// their options and the template parameters of the communication ports. Read once when the
// Create configuration dialog opens.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct OrderCodeOption {
    char16_t value = u'?';       // the option's character
    std::string name;
    std::string condition;       // an assignment key=value made when the option is chosen
    std::string addCondition;    // a second one
    int32_t forcedField = -1;    // the position this option forces, -1 none
    std::string forcedValue;     // what is written into that position
    bool sum = false;            // the condition's value is summed over the positions
};

struct OrderCodeField {
    std::string name;
    std::vector<OrderCodeOption> options;
};

// The ports of a device type, in the order of the dialog's port lists.
enum class ConfigPort { Port1, Port2, Port3, Port4, EthPort1, EthPort2 };
inline constexpr int kConfigPortCount = 6;

struct ConfigPortDef {
    std::string parameter;  // the template parameter holding the port's protocol; empty: no port
    std::string label;
};

struct ConfigDeviceDef {
    std::string type;
    std::string applicationParameter = "ApplOption";
    std::string voltageModeParameter = "VoltageMeasMode";
    ConfigPortDef ports[kConfigPortCount];
    std::vector<OrderCodeField> fields;
};

inline constexpr const char* kConfigOptionsFile = "configs/options.xml";

// The device types of the file at `path` (UTF-8), in file order; nothing when the file is missing
// or does not parse. The file is parsed without network access, entities or a DTD.
std::optional<std::vector<ConfigDeviceDef>> ReadConfigOptionsFile(const std::string& path);
