/*
 * Keeps the refused commands in fixed slots where an empty string marks a free one; Contains
 * therefore turns an empty command away, which would match a free slot.
 */
#include "comm/RefusedCommands.h"

#include <algorithm>

void CRefusedCommands::Add(std::string_view command)
{
    for (std::string& slot : m_commands) {
        if (slot.empty()) {
            slot.assign(command);
            return;
        }
    }
}

bool CRefusedCommands::Contains(std::string_view command) const
{
    return !command.empty() && std::ranges::find(m_commands, command) != m_commands.end();
}

void CRefusedCommands::Clear()
{
    for (std::string& command : m_commands)
        command = std::string();
}
