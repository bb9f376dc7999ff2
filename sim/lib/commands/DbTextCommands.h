#pragma once
// The relay's database texts for translators: "g DBText" answers one line per text, "n:" and the
// text, n counting from 0, then the prompt. A relay of the 7-bit national character set sends
// Ä Ö Å ä ö å as [ \ ] { | } and other bytes of that set (ø, °, ±) as "$" and two hex digits.
//
// "dbTexts": {"texts": ["Lähtö;Output;Relay;;+1;:", ...],   the texts, UTF-8, in order
//             "missing": [2],                               numbers whose line is lost
//             "before": ["!comment", "short"],              lines before the first text
//             "sevenBit": false}                            the relay's character set

#include "commands/CommandTable.h"

#include <QByteArray>

#include <optional>
#include <string>
#include <vector>

namespace sim {

struct DbTextConfig {
    std::vector<std::string> texts;
    std::vector<int> missing;
    std::vector<std::string> before;
    bool sevenBit = false;
};

// The fixture's "dbTexts" object; absent when it has none.
std::optional<DbTextConfig> ParseDbTexts(const QByteArray& json, std::string& error);
// The lines "g DBText" answers.
std::vector<std::string> DbTextLines(const DbTextConfig& config);
// Adds "g DBText" before the "g" the table holds.
void RegisterDbTextCommands(CCommandTable& table, DbTextConfig config);

} // namespace sim
