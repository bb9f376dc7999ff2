/*
 * Keeps one handler for each command word and lets a new handler be put in front of an earlier
 * one.
 */
#include "commands/CommandTable.h"

namespace sim {

void CCommandTable::Add(std::string word, CommandHandler handler)
{
    m_handlers[std::move(word)] = std::move(handler);
}

const CommandHandler* CCommandTable::Find(std::string_view word) const
{
    const auto it = m_handlers.find(word);
    return it == m_handlers.end() ? nullptr : &it->second;
}

CommandHandler WrapHandler(const CCommandTable& table, const char* word, bool (*own)(CCommandContext&))
{
    const CommandHandler* found = table.Find(word);
    // A copy, because adding the wrapped handler under the same word overwrites the entry that
    // found points to.
    const CommandHandler other = found != nullptr ? *found : CommandHandler{};
    return [other, own](CCommandContext& command) {
        if (own(command))
            return;
        if (other)
            other(command);
        else
            command.AddError(kUnknownCommand);
    };
}

} // namespace sim
