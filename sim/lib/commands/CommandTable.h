#pragma once
// The relay's commands by command word. Filled before the relay serves; later protocol work adds
// its commands here (login, memory, records, files) without touching the interpreter.

#include "commands/CommandContext.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace sim {

using CommandHandler = std::function<void(CCommandContext&)>;

class CCommandTable {
public:
    // Adds or replaces the handler of a command word.
    void Add(std::string word, CommandHandler handler);
    const CommandHandler* Find(std::string_view word) const;

private:
    std::map<std::string, CommandHandler, std::less<>> m_handlers;
};

// A handler of `word` that tries `own` first and passes what it does not take (false) on to the
// handler the table held before, or answers an unknown command.
CommandHandler WrapHandler(const CCommandTable& table, const char* word, bool (*own)(CCommandContext&));

} // namespace sim
