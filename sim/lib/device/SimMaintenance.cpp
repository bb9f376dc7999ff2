/*
 * Answers the maintenance commands the relay's firmware takes as text, and derives the simulated
 * loader's setup from the same fixture. The fixture's JSON is parsed into a configuration, which
 * gives the loader its memory map and flash contents and gives the command handlers their answers.
 * The handlers share one state object and one loader: the memory commands act on the loader at
 * once, while the commands that leave the firmware only queue the switch, so that the answer goes
 * out before mode and bit rate change. Registration must follow that of the table's own "g" and
 * "?" handlers, because it wraps whichever handlers it finds at that moment.
 */
#include "device/SimMaintenance.h"

#include "commands/BitRateCommand.h"
#include "commands/CommandWords.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace sim {
namespace {

constexpr uint8_t kFirmwareMode = 0x0D;
constexpr uint8_t kBootCodeMode = 0x11;
constexpr size_t kLongestDump = 1024;
// One past the highest 24-bit address, so a range is valid when start + length does not exceed it.
// Dump also uses it as the start for an unreadable address, which fails the range test for a count
// of 1 or more.
constexpr uint32_t kAddressLimit = 0x1000000;
// From the end of the database text until the Q47 loader has started and prints its rate line.
constexpr uint32_t kQ47LoaderStartMs = 500;

std::optional<uint32_t> Number(std::string_view text, int base)
{
    return WordNumber(text, base);
}

std::vector<std::string> Words(const std::string& text)
{
    return ArgumentWords(text);
}

// The state the firmware's commands share: the loader, and what the fixture set.
struct Maintenance {
    std::shared_ptr<CSimLoader> loader;
    MaintenanceConfig config;
    // Counts down as "AllowReset" is asked for. It starts from the configured number and lives
    // here because the handlers share this object, while config stays as it was given.
    int resetRefusals = 0;
};

// Compares the first value of the device's level item with the configured calibration level on
// every call, so a level change takes effect with the next command. A missing item or one without
// values counts as not calibrated.
bool Calibrated(CCommandContext& command, const Maintenance& m)
{
    const CSimItem* level = command.Device().FindItem(command.Device().levelItem);
    return level != nullptr && !level->values.empty() && level->values[0] == m.config.calibrationLevel;
}

// Takes "bytes <hex address> <decimal count>". A malformed argument becomes a value the single
// range test below refuses, so no separate error paths are needed.
void Dump(CCommandContext& command, const Maintenance& m)
{
    if (!Calibrated(command, m)) {
        command.AddError(kCannotWrite);
        return;
    }
    const std::vector<std::string> words = Words(command.Arguments());
    const std::optional<uint32_t> address = words.size() == 3 && words[0] == "bytes" ? Number(words[1], 16) : std::nullopt;
    const std::optional<uint32_t> count = words.size() == 3 ? Number(words[2], 10) : std::nullopt;
    const uint32_t at = address.value_or(kAddressLimit);
    const uint32_t n = count.value_or(0);
    // The sum is taken in 64 bits so that it cannot wrap. From FFFFF0 a count of 16 ends exactly
    // at the limit and passes; 17 is refused.
    if (n == 0 || n > kLongestDump || uint64_t{at} + n > kAddressLimit) {
        command.AddError(kIllegalParameter);
        return;
    }
    const std::string bytes = m.loader->Peek(at, n);
    char text[16];
    std::snprintf(text, sizeof text, "%06X:", static_cast<unsigned>(at));
    std::string line = text;
    for (char c : bytes) {
        // The step through uint8_t is needed where char is signed: a byte FF would otherwise widen
        // to FFFFFFFF and no longer print as two digits.
        std::snprintf(text, sizeof text, " %02X", static_cast<unsigned>(static_cast<uint8_t>(c)));
        line += text;
    }
    command.AddLine(line);
}

// Takes an address and one or more bytes as separate words, all hexadecimal. Everything is parsed
// before the one write at the end, so a bad byte anywhere leaves the memory untouched.
void Mem(CCommandContext& command, const Maintenance& m)
{
    const std::vector<std::string> words = Words(command.Arguments());
    if (!Calibrated(command, m)) {
        command.AddError(kCannotWrite);
        return;
    }
    const size_t colon = words.empty() ? std::string::npos : words[0].find(':');
    // Whatever stands before a colon is dropped: "x:200000" and "200000" both give 0x200000. With
    // fewer than two words there is nothing to write, and the empty address leads to the parameter
    // error below.
    const auto address =
        words.size() < 2 ? std::nullopt : Number(colon == std::string::npos ? words[0] : words[0].substr(colon + 1), 16);
    std::string bytes;
    for (size_t i = 1; i < words.size(); ++i) {
        // Each byte must be exactly two characters, so "A" and "0A1" are refused rather than
        // padded or split.
        const auto byte = words[i].size() == 2 ? Number(words[i], 16) : std::nullopt;
        if (!byte) {
            command.AddError(kIllegalParameter);
            return;
        }
        bytes.push_back(static_cast<char>(*byte));
    }
    if (!address || uint64_t{*address} + bytes.size() > kAddressLimit) {
        command.AddError(kIllegalParameter);
        return;
    }
    m.loader->Write(*address, bytes);
}

// The rate the firmware's port is set to: its bit-rate setting, which the relay keeps through its
// loader and restarts; none when the relay has no such setting.
std::optional<uint32_t> ConfiguredBitRate(const CSimDevice& device)
{
    // A missing item, an empty one, text that is no number and a rate of 0 all give no rate, and
    // HandOver then leaves the loader's firmware rate as it is.
    const CSimItem* item = device.FindItem(kLocalPortBitRateItem);
    if (item == nullptr || item->values.empty())
        return std::nullopt;
    const std::optional<uint32_t> rate = Number(item->values[0], 10);
    return rate.value_or(0) != 0 ? rate : std::nullopt;
}

// After the answer has gone out the firmware hands over to the boot code or the Q47 loader, which
// brings the firmware back at its configured rate. A Q47 loader started after the database text
// (or the "[@@" in its place) tells its rate once it runs, as it does after a burn restart.
void HandOver(CCommandContext& command, const Maintenance& m, bool afterText = false)
{
    // The callback runs later, so it takes its own copies of the loader pointer and the
    // configuration and uses the device handed to it instead of the command. The bit-rate setting
    // is therefore read at the switch, not when the command arrived.
    const MaintenanceConfig& c = m.config;
    std::shared_ptr<CSimLoader> loader = m.loader;
    command.AfterAnswer([loader, c, afterText](CSimDevice& device) {
        if (const std::optional<uint32_t> rate = ConfiguredBitRate(device))
            loader->SetFirmwareBitRate(*rate);
        if (c.generation == 1) {
            // The Q47 loader runs at the rate its text's "BAUDRATE" line told; without a text
            // (the database kept in flash) nothing told another rate, so it stays at the line's.
            loader->SetMode(c.q47Mode);
            if (c.databaseInFile)
                device.line.bitRate = c.reportedBitRate;
            // This has to come after the line's rate is set, since the announced rate is read from
            // the line: with a database text it is the reported rate.
            if (afterText)
                loader->AnnounceStart(kQ47LoaderStartMs, device.line.bitRate);
        } else {
            loader->SetMode(kBootCodeMode);
            device.line.bitRate = c.bootBitRate;
        }
    });
}

void Download(CCommandContext& command, const Maintenance& m)
{
    // The echo, then '!' as the fourth byte when the text can be had; else the prompt, and the
    // relay goes to its loader with its database in flash.
    if (m.config.databaseInFile)
        command.EndWith("!\r");
    else
        HandOver(command, m);
}

void SoftwareLoad(CCommandContext& command, const Maintenance& m)
{
    // Without a database to send, the answer is just "!!" and no hand-over is queued, so the
    // firmware keeps running.
    if (!m.config.databaseInFile) {
        command.EndWith("!!\r\n");
        return;
    }
    command.EndWith(m.config.bootWithoutText ? std::string("\r\n[@@") : "\r\n" + DatabaseText(m.config));
    HandOver(command, m, true);
}

// "w <address> <hex bytes>;CRC" or "w <token>;CRC": the CRC digits end the line and cover all
// before them. A two-token line writes its bytes; a one-token line is taken as it is.
void MemoryLine(CCommandContext& command, const Maintenance& m)
{
    // The command word is put back in front because the CRC covers the whole line, "w " included.
    const std::string line = "w " + command.Arguments();
    if (!Calibrated(command, m)) {
        command.AddError(kCannotWrite);
        return;
    }
    // The length is tested first, as size() - 4 would wrap on a shorter line. The comparison is by
    // text, and CrcSuffix writes capitals, so a CRC in lower-case digits does not match.
    if (line.size() < 8 || CrcSuffix(std::string_view(line).substr(0, line.size() - 4)) != line.substr(line.size() - 4)) {
        command.AddError(kIllegalParameter);
        return;
    }
    const std::vector<std::string> words = Words(command.Arguments());
    if (words.size() != 1 && words.size() != 2) {
        command.AddError(kIllegalParameter);
        return;
    }
    if (words.size() == 1)
        return;
    const std::optional<uint32_t> address = Number(words[0], 16);
    const std::string& data = words[1];
    // Seven characters are the least that can hold one byte: two digits, the separator and four
    // CRC digits.
    if (data.size() < 7) {
        command.AddError(kIllegalParameter);
        return;
    }
    const size_t digits = data.size() - 5;  // the character before the CRC and the CRC
    std::string bytes;
    // For "A1B2;" and four CRC digits the size is 9, so digits is 4 and the loop yields the bytes
    // A1 and B2. An unreadable address skips the loop and is refused by the test after it.
    for (size_t i = 0; address && i + 2 <= digits; i += 2) {
        const auto byte = Number(std::string_view(data).substr(i, 2), 16);
        if (!byte) {
            command.AddError(kIllegalParameter);
            return;
        }
        bytes.push_back(static_cast<char>(*byte));
    }
    if (!address || bytes.empty() || uint64_t{*address} + bytes.size() > kAddressLimit) {
        command.AddError(kIllegalParameter);
        return;
    }
    m.loader->Poke(*address, bytes);
}

// Announces the boot loader and queues the same hand-over as the other commands, but without a
// start mark, since no text went before it.
void BootLoaderMarker(CCommandContext& command, const Maintenance& m)
{
    command.EndWith("QUIB BOOT LOADER START\r\n");
    HandOver(command, m);
}

} // namespace

// Gives the four capital hex digits that end a protected line; a CRC of 0x4B37 becomes "374B".
// MemoryLine checks with the same function that DatabaseText and RamDefaultsLines write with, so a
// change here alters both sides together.
std::string CrcSuffix(std::string_view text)
{
    const uint16_t crc = CSimLoader::ModbusCrc(text);
    char digits[8];
    // Sent low byte first, as the relay's CRC always travels.
    std::snprintf(digits, sizeof digits, "%02X%02X", static_cast<unsigned>(crc & 0xFF), static_cast<unsigned>(crc >> 8));
    return digits;
}

// Joins the configured lines and the generated curve, adds a CRC to each "s " and "w " line, and
// closes with the counts and the bit rate. Other lines pass through without a CRC and are not
// counted.
std::string DatabaseText(const MaintenanceConfig& config)
{
    std::string text;
    int lines = 0;
    int items = 0;
    std::vector<std::string> all = config.dbText;
    // The values repeat predictably, so a test can work them out: point 143 gives 143 * 7 = 1001,
    // modulo 1000, hence "s Curve[143]=1.125;".
    for (int i = 0; i < config.curvePoints; ++i)
        all.push_back("s Curve[" + std::to_string(i) + "]=" + std::to_string(i * 7 % 1000) + ".125;");
    for (const std::string& line : all) {
        const bool setting = line.starts_with("s ");
        const bool write = line.starts_with("w ");
        if (setting || write) {
            ++lines;
            if (setting && line.find("[0]=") != std::string::npos)
                ++items;
            // The three words are "w", the address and the data. A write with a single token after
            // the "w" counts as a line but not as an item.
            if (write && Words(line).size() == 3)
                ++items;
            text += line + CrcSuffix(line) + "\r\n";
        } else {
            text += line + "\r\n";
        }
    }
    text += "END\r\nITEMS " + std::to_string(items) + "\r\nLINES " + std::to_string(lines) + "\r\nBAUDRATE " +
            std::to_string(config.reportedBitRate) + "\r\n";
    return text;
}

// Gives one "<address>:<hex bytes>:<CRC>" line per block, the CRC covering the second colon too,
// and then the count without a CRC.
std::vector<std::string> RamDefaultsLines(const MaintenanceConfig& config)
{
    std::vector<std::string> lines;
    char text[16];
    for (const auto& [address, bytes] : config.ramDefaults) {
        std::snprintf(text, sizeof text, "%06X:", static_cast<unsigned>(address));
        std::string line = text;
        for (char c : bytes) {
            std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(static_cast<uint8_t>(c)));
            line += text;
        }
        line += ':';
        lines.push_back(line + CrcSuffix(line));
    }
    // The offset lets a fixture announce a count that differs from the lines sent: three blocks
    // with an offset of 1 give "LINES:4".
    lines.push_back("LINES:" + std::to_string(static_cast<int>(config.ramDefaults.size()) + config.ramDefaultsLinesOff));
    return lines;
}

// Builds the loader's setup step by step. The order matters at the end, where the code CRC is
// taken from an image made of the regions and contents gathered so far.
LoaderConfig LoaderConfigFor(const MaintenanceConfig& config)
{
    LoaderConfig loader;
    loader.mode = kFirmwareMode;
    loader.ramLoaderBitRate = config.ramLoaderBitRate;
    loader.firmwareBitRate = config.firmwareBitRate;
    if (config.generation == 1) {
        const bool small = config.cpuFlashSize <= 0x80000;
        // The external flash repeats itself up to 0x800000, whatever its size. The last region
        // ends at the top of the address space and forgets its writes unless the internal RAM is
        // configured as 0xE000 bytes.
        loader.regions = {{0x000000, config.cpuFlashSize, true, true},
                          {0x200000, 0x200000, false, false},
                          {0x400000, config.extFlashSize, true, false, 0x400000},
                          {0xC00000, 0x100000, false, false},
                          {0xFEE000, 0x12000, false, false, 0, config.internalRamSize != 0xE000}};
        // The small part answers above its end with the bus's idle pattern.
        if (small)
            loader.regions.push_back({0x080000, 0x80000, false, false, 0, true, 0x10});
        loader.bufferAddress = 0x200000;
    } else {
        loader.regions = {{0x000000, config.extFlashSize, true, false, 0x400000}, {0x400000, 0x100000, false, false}};
    }
    loader.flashManufacturer = config.flashManufacturer;
    loader.flashType = config.flashType;
    if (config.generation == 2) {
        // Each configured word fills two successive addresses, so word n is found at 2n and 2n +
        // 1: two words A and B become A, A, B, B. The first condition keeps the table empty for a
        // Q47.
        for (size_t address = 0; address < 2 * config.cfiWords.size(); ++address)
            loader.cfi.push_back(config.cfiWords[address / 2]);
    }
    loader.weakSectors = config.weakSectors;
    loader.sectors = BootBlockSectors(config.generation);
    loader.contents = FlashContents(config.generation, config.bootHeader, config.programHeader);
    loader.contents.insert(loader.contents.end(), config.flashObjects.begin(), config.flashObjects.end());
    // A usage of 0xFFFFFFFF is left out because it is no usable length: added to the Q47's flash
    // start it would wrap to 0x3FFFFF.
    if (config.programHeader && config.programHeader->crcOfCode && config.programHeader->flashUsage != 0xFFFFFFFF) {
        // The code from behind the program header's sector part to the end of the flash usage.
        const bool q47 = config.generation == 1;
        const uint32_t flashStart = q47 ? 0x400000 : 0;
        const uint32_t header = q47 ? 0x400100 : 0x10000;
        const uint32_t codeFrom = q47 ? 0x400200 : 0x10100;
        const uint32_t codeEnd = flashStart + config.programHeader->flashUsage;
        // A usage that ends at or before the code's start leaves nothing to sum, and the
        // subtraction below would wrap. In the first generation a usage of 0x20000 covers 0x10100
        // to 0x20000, which is 0xFF00 bytes.
        if (codeEnd > codeFrom) {
            // A temporary loader supplies the bytes, so gaps between the contents read as the real
            // one will show them. The CRC goes into the header's first two bytes, low byte first,
            // outside the summed range, so storing it does not change the sum.
            const CSimLoader image(loader);
            const uint16_t crc = CSimLoader::ModbusCrc(image.Peek(codeFrom, codeEnd - codeFrom));
            loader.contents.emplace_back(header, std::string{static_cast<char>(crc & 0xFF), static_cast<char>(crc >> 8)});
        }
    }
    return loader;
}

void RegisterMaintenanceCommands(CCommandTable& table, std::shared_ptr<CSimLoader> loader, MaintenanceConfig config)
{
    // Each handler holds a share of this object, which keeps it and the loader alive as long as
    // the table has the handlers.
    auto m = std::make_shared<Maintenance>(Maintenance{std::move(loader), config, config.resetRefusals});
    table.Add("dump", [m](CCommandContext& c) { Dump(c, *m); });
    table.Add("mem", [m](CCommandContext& c) { Mem(c, *m); });
    table.Add("!", [m](CCommandContext& c) { Download(c, *m); });
    table.Add("!swload!", [m](CCommandContext& c) { SoftwareLoad(c, *m); });
    table.Add("!quib!", [m](CCommandContext& c) { BootLoaderMarker(c, *m); });
    table.Add("w", [m](CCommandContext& c) { MemoryLine(c, *m); });
    const CommandHandler* get = table.Find("g");
    // The former handler is copied into the new one before Add runs, so it survives being
    // replaced. It gets every "g" except the RAM defaults; if there was none, other requests add
    // nothing here.
    table.Add("g", [m, other = get != nullptr ? *get : CommandHandler()](CCommandContext& c) {
        if (c.Arguments() != "RAMdefValues") {
            if (other)
                other(c);
            return;
        }
        for (const std::string& line : RamDefaultsLines(m->config))
            c.AddLine(line);
    });
    const CommandHandler* found = table.Find("?");
    table.Add("?", [m, describe = found != nullptr ? *found : CommandHandler()](CCommandContext& c) {
        if (c.Arguments() == "AllowReset") {
            // The value is set before the former handler runs, so that handler finds the current
            // one. With two refusals configured, successive queries set "No", "No" and then "Yes".
            if (CSimItem* item = c.Device().FindItem("AllowReset"); item != nullptr && !item->values.empty())
                item->values[0] = m->resetRefusals > 0 ? "No" : "Yes";
            if (m->resetRefusals > 0)
                --m->resetRefusals;
        }
        if (describe)
            describe(c);
    });
}

// Reads the "maintenance" object; absent keys keep the defaults of MaintenanceConfig. Text that is
// not valid JSON yields an empty object and so ends in the same error as a missing one.
std::optional<MaintenanceConfig> ParseMaintenance(const QByteArray& json, std::string& error)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    const QJsonValue value = document.object().value("maintenance");
    if (!value.isObject()) {
        error = "no \"maintenance\" object";
        return std::nullopt;
    }
    const QJsonObject o = value.toObject();
    MaintenanceConfig c;
    // The fallback's type decides the result's type, and a key that is absent or not a number
    // returns the fallback itself.
    const auto number = [&](const char* key, auto fallback) {
        return static_cast<decltype(fallback)>(o.value(key).toDouble(static_cast<double>(fallback)));
    };
    c.generation = number("generation", c.generation);
    c.databaseInFile = o.value("databaseInFile").toBool(c.databaseInFile);
    c.bootWithoutText = o.value("bootWithoutText").toBool(c.bootWithoutText);
    for (const QJsonValue& line : o.value("dbText").toArray())
        c.dbText.push_back(line.toString().toStdString());
    c.firmwareBitRate = number("firmwareBitRate", c.firmwareBitRate);
    c.curvePoints = number("curvePoints", c.curvePoints);
    c.bootBitRate = number("bootBitRate", c.bootBitRate);
    c.ramLoaderBitRate = number("ramLoaderBitRate", c.ramLoaderBitRate);
    c.q47Mode = static_cast<uint8_t>(number("q47Mode", int{c.q47Mode}));
    c.reportedBitRate = number("reportedBitRate", c.reportedBitRate);
    c.cpuFlashSize = number("cpuFlashSize", c.cpuFlashSize);
    c.extFlashSize = number("extFlashSize", c.extFlashSize);
    c.internalRamSize = number("internalRamSize", c.internalRamSize);
    c.resetRefusals = number("resetRefusals", c.resetRefusals);
    for (const QJsonValue& block : o.value("ramDefaults").toArray()) {
        const QJsonObject b = block.toObject();
        c.ramDefaults.emplace_back(static_cast<uint32_t>(b.value("address").toDouble()),
                                   QByteArray::fromHex(b.value("hex").toString().toLatin1()).toStdString());
    }
    c.ramDefaultsLinesOff = number("ramDefaultsLinesOff", c.ramDefaultsLinesOff);
    // "hex" at "address", then a pattern up to "size" bytes in all: an object's header and its body.
    for (const QJsonValue& entry : o.value("flashObjects").toArray()) {
        const QJsonObject f = entry.toObject();
        std::string bytes = QByteArray::fromHex(f.value("hex").toString().toLatin1()).toStdString();
        const auto size = static_cast<size_t>(f.value("size").toDouble(0));
        const auto seed = static_cast<unsigned>(f.value("seed").toDouble(0));
        // The pattern runs on the index from the object's start, not from the end of the hex part:
        // four hex bytes, size 6 and seed 1 add 0x35 and 0x42. A size below the hex part's length
        // adds nothing and cuts nothing.
        for (size_t i = bytes.size(); i < size; ++i)
            bytes.push_back(static_cast<char>((i * 13 + seed) & 0xFF));
        c.flashObjects.emplace_back(static_cast<uint32_t>(f.value("address").toDouble()), std::move(bytes));
    }
    const QJsonObject chip = o.value("flashChip").toObject();
    c.flashManufacturer = static_cast<uint16_t>(chip.value("manufacturer").toDouble(c.flashManufacturer));
    c.flashType = static_cast<uint16_t>(chip.value("type").toDouble(c.flashType));
    for (const QJsonValue& word : chip.value("cfi").toArray())
        c.cfiWords.push_back(static_cast<uint16_t>(word.toDouble()));
    for (const QJsonValue& weak : o.value("weakSectors").toArray()) {
        const QJsonObject w = weak.toObject();
        c.weakSectors.emplace_back(static_cast<uint32_t>(w.value("address").toDouble()),
                                   w.value("failingWrites").toInt());
    }
    if (o.value("bootHeader").isObject())
        c.bootHeader = ParseBootHeader(o.value("bootHeader").toObject());
    if (o.value("programHeader").isObject())
        c.programHeader = ParseProgramHeader(o.value("programHeader").toObject());
    // Other values are refused here because later code often tests for one generation only and
    // would treat a third value as whichever branch is left.
    if (c.generation != 1 && c.generation != 2) {
        error = "\"generation\" must be 1 (Q47) or 2 (first)";
        return std::nullopt;
    }
    return c;
}

} // namespace sim
