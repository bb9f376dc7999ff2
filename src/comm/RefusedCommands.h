#pragma once
// The commands a relay refused as an illegal parameter: ten slots, each a copy of the whole
// command line. While a command is on the list its transactions fail at once; when all slots are
// used, further refusals are not remembered.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

class CRefusedCommands {
public:
    static constexpr size_t kSlots = 10;

    void Add(std::string_view command);
    bool Contains(std::string_view command) const;
    void Clear();

private:
    std::array<std::string, kSlots> m_commands;
};
