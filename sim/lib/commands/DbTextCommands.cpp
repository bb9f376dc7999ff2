/*
 * Answers "g DBText" with a list of numbered texts taken from a JSON fixture. ParseDbTexts reads
 * the configuration, DbTextLines turns it into finished lines, and RegisterDbTextCommands builds
 * those once and puts them in front of the table's "g" handler. Later changes to a configuration
 * therefore do not reach a registered command.
 */
#include "commands/DbTextCommands.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>

namespace sim {
namespace {

struct SevenBitLetter {
    const char* utf8;
    unsigned char device;
};

// The national letters and signs of the 7-bit set, and their bytes.
constexpr SevenBitLetter kSevenBit[] = {
    {"Ä", 0x5B}, {"Ö", 0x5C}, {"Å", 0x5D}, {"ä", 0x7B}, {"ö", 0x7C}, {"å", 0x7D},
    {"ø", 0x80}, {"°", 0xF8}, {"±", 0xF1},
};

// Tries each table entry at the current byte. Codes below 0x80 go out as one byte, the others as
// an escape: "Lähtö" becomes "L{ht|" and "°" becomes "$F8". Bytes that match no entry are copied
// unchanged.
std::string ToSevenBit(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        bool done = false;
        for (const SevenBitLetter& letter : kSevenBit) {
            const std::string_view form(letter.utf8);
            if (text.compare(i, form.size(), form) == 0) {
                if (letter.device < 0x80) {
                    out += static_cast<char>(letter.device);
                } else {
                    // Room for "$", two hex digits and the closing null.
                    char escape[4];
                    std::snprintf(escape, sizeof escape, "$%02X", letter.device);
                    out += escape;
                }
                // Skips the whole UTF-8 form, or its second byte would be copied as a stray
                // character.
                i += form.size();
                done = true;
                break;
            }
        }
        if (!done)
            out += text[i++];
    }
    return out;
}

} // namespace

std::optional<DbTextConfig> ParseDbTexts(const QByteArray& json, std::string& error)
{
    // Malformed JSON gives an empty object, so it ends in the same error as a missing key.
    const QJsonValue value = QJsonDocument::fromJson(json).object().value("dbTexts");
    if (!value.isObject()) {
        error = "no \"dbTexts\" object";
        return std::nullopt;
    }
    const QJsonObject o = value.toObject();
    DbTextConfig config;
    // An absent key or one that is no array leaves the list empty. An entry that is not a string
    // becomes an empty text, which keeps the numbers of those after it.
    for (const QJsonValue& text : o.value("texts").toArray())
        config.texts.push_back(text.toString().toStdString());
    // An entry that is not a number becomes -1, which matches no text.
    for (const QJsonValue& number : o.value("missing").toArray())
        config.missing.push_back(number.toInt(-1));
    for (const QJsonValue& line : o.value("before").toArray())
        config.before.push_back(line.toString().toStdString());
    config.sevenBit = o.value("sevenBit").toBool(false);
    return config;
}

std::vector<std::string> DbTextLines(const DbTextConfig& config)
{
    std::vector<std::string> lines = config.before;
    for (std::size_t n = 0; n < config.texts.size(); ++n) {
        // The number of a lost line is not reused: texts A, B, C with 1 missing give "0:A" and
        // "2:C".
        if (std::find(config.missing.begin(), config.missing.end(), static_cast<int>(n)) != config.missing.end())
            continue;
        const std::string& text = config.texts[n];
        lines.push_back(std::to_string(n) + ":" + (config.sevenBit ? ToSevenBit(text) : text));
    }
    return lines;
}

void RegisterDbTextCommands(CCommandTable& table, DbTextConfig config)
{
    const CommandHandler* found = table.Find("g");
    // The earlier handler is copied into the lambda before Add replaces its entry, so the "g" to
    // pass on to must be registered first.
    table.Add("g", [lines = DbTextLines(config), other = found != nullptr ? *found : CommandHandler()](
                       CCommandContext& c) {
        if (c.Arguments() != "DBText") {
            if (other)
                other(c);
            return;
        }
        for (const std::string& line : lines)
            c.AddLine(line);
    });
}

} // namespace sim
