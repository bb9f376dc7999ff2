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

} // namespace sim
