/*
 * Sends the device's description files in answer to "g" and a file name. A file goes out as its
 * size in brackets, its contents as hex or text lines, and its checksum in brackets, both numbers
 * in decimal. The name decides the form and the checksum; names outside the two lists, and files
 * the device does not hold, go to the earlier "g" handler.
 */
#include "commands/FileCommands.h"

#include <string>
#include <vector>

namespace sim {
namespace {

// Bytes per hexadecimal data line.
constexpr size_t kBytesPerLine = 64;

bool IsHexFile(std::string_view name) { return name == "ICDMasterFile" || name == "ExtRefIID"; }
bool IsEdsFile(std::string_view name) { return name == "EDSFileDNET" || name == "EDSFileETHIP"; }

// Cuts the end alone, since the interpreter has already removed the blanks before the arguments.
std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

void SendHexFile(CCommandContext& command, std::string_view name, const std::string& file)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // Counts file bytes, not hex digits: a 100-byte file gives "[100]", then lines of 128 and 72
    // digits. An empty file gives "[0]" twice and no data line.
    command.AddLine("[" + std::to_string(file.size()) + "]");
    command.AddInfo("Sending " + std::string(name));
    for (size_t at = 0; at < file.size(); at += kBytesPerLine) {
        std::string line;
        for (size_t i = at; i < file.size() && i < at + kBytesPerLine; ++i) {
            // Unsigned, because a byte above 7F could be negative as a char and index outside the
            // digits.
            const auto c = static_cast<unsigned char>(file[i]);
            line += kDigits[c >> 4];
            line += kDigits[c & 0x0F];
        }
        command.AddLine(line);
    }
    uint32_t crc = FileCrc32(file);
    // This file's checksum goes without its top bit, so the number sent is at most 2147483647.
    if (name == "ExtRefIID")
        crc &= 0x7FFFFFFFu;
    command.AddLine("[" + std::to_string(crc) + "]");
}

// The file's text lines; the client stores each with CR LF, and that is what size and checksum count.
void SendEdsFile(CCommandContext& command, const std::string& file)
{
    // Line ends are made uniform before counting: "a\nb" becomes two lines, stored as
    // "a\r\nb\r\n", so the size sent is 6. A line feed at the very end adds no empty line.
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < file.size()) {
        size_t end = file.find('\n', at);
        if (end == std::string::npos)
            end = file.size();
        std::string line = file.substr(at, end - at);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        at = end + 1;
    }
    std::string stored;
    for (const std::string& line : lines)
        stored += line + "\r\n";
    command.AddLine("[" + std::to_string(stored.size()) + "]");
    command.AddInfo("Sending EDS file");
    for (const std::string& line : lines)
        command.AddLine(line);
    command.AddLine("[" + std::to_string(EdsFileCrc16(stored)) + "]");
}

} // namespace

// The common CRC-32, lowest bit first, with the register inverted at start and end; "123456789"
// gives CBF43926.
uint32_t FileCrc32(std::string_view bytes)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (const char ch : bytes) {
        crc ^= static_cast<unsigned char>(ch);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1u) != 0 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

// Also lowest bit first, but it starts at 0 and is not inverted, so an empty text gives 0. The
// value stays within 16 bits throughout and the final cast loses nothing.
uint16_t EdsFileCrc16(std::string_view bytes)
{
    uint32_t crc = 0;
    for (const char ch : bytes) {
        crc ^= static_cast<unsigned char>(ch);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1u) != 0 ? (crc >> 1) ^ 0xA6BCu : crc >> 1;
    }
    return static_cast<uint16_t>(crc);
}

void RegisterFileCommands(CCommandTable& table)
{
    const CommandHandler* found = table.Find("g");
    // Copied before Add replaces the entry that found points to.
    const CommandHandler getOther = found != nullptr ? *found : CommandHandler{};
    table.Add("g", [getOther](CCommandContext& command) {
        const std::string name(Trimmed(command.Arguments()));
        const auto file = command.Device().descriptionFiles.find(name);
        if (file != command.Device().descriptionFiles.end() && (IsHexFile(name) || IsEdsFile(name))) {
            if (IsHexFile(name))
                SendHexFile(command, name, file->second);
            else
                SendEdsFile(command, file->second);
            return;
        }
        if (getOther)
            getOther(command);
    });
}

} // namespace sim
