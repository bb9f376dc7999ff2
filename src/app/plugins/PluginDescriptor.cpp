/*
 * Turns the text of a plugin descriptor into values, a program path and a menu. ReadPluginTags
 * walks the text for both readers: ReadPluginDescriptor gathers the texts by path and then checks
 * them, while ReadPluginMenu writes down steps as the tags go by. The scanning helpers advance a
 * shared position, so one number can be read after another.
 */
#include "app/plugins/PluginDescriptor.h"

#include "app/plugins/PluginTagReader.h"
#include "common/Utf8.h"
#include "platform/ProgramFiles.h"

#include <QStringList>

#include <cctype>
#include <climits>
#include <map>

namespace {

constexpr std::string_view kLocation = "/Settings/Morvex3/Location";
constexpr std::string_view kPort = "/Settings/Morvex3/Port";
constexpr std::string_view kAutoStart = "/Settings/Morvex3/AutoStart";
constexpr std::string_view kMode = "/Settings/Plugin/Mode";
constexpr std::string_view kPosition = "/Settings/Plugin/Position";
constexpr std::string_view kSize = "/Settings/Plugin/Size";
// Searched for inside a tag's path, where the paths above are matched whole. The slash at the end
// keeps the Menu element's own opening tag from becoming a popup.
constexpr std::string_view kMenuPath = "Settings/Morvex3/Menu/";

bool IsSpace(char c)
{
    // std::isspace is undefined for negative values, which a byte above 127 can be where char is
    // signed.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

void SkipSpace(std::string_view text, std::size_t& pos)
{
    while (pos < text.size() && IsSpace(text[pos]))
        ++pos;
}

// "%d" as the C library reads it, refusing a number that does not fit instead of guessing.
std::optional<int32_t> ScanInt(std::string_view text, std::size_t& pos)
{
    SkipSpace(text, pos);
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
        negative = text[pos++] == '-';
    const std::size_t digits = pos;
    int64_t value = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        value = value * 10 + (text[pos++] - '0');
        // Tested at each digit, so the 64-bit value cannot overflow however long the number is.
        // 2147483648 still passes here because it is valid after a minus sign.
        if (value > int64_t{INT32_MAX} + 1)
            return std::nullopt;
    }
    if (pos == digits)
        return std::nullopt;
    value = negative ? -value : value;
    // Refuses 2147483648 without a minus; "-2147483648" has become INT32_MIN and goes through.
    if (value > INT32_MAX)
        return std::nullopt;
    return static_cast<int32_t>(value);
}

// "%d, %d".
bool ScanPair(std::string_view text, int32_t (&pair)[2])
{
    std::size_t pos = 0;
    const auto first = ScanInt(text, pos);
    // The comma must follow the first number directly, while spaces before either number are
    // skipped: "10, 20" is read, "10 ,20" is not.
    if (!first || pos >= text.size() || text[pos] != ',')
        return false;
    ++pos;
    const auto second = ScanInt(text, pos);
    if (!second)
        return false;
    // The pair is written once both numbers are known, so a refused text leaves it as it was.
    pair[0] = *first;
    pair[1] = *second;
    return true;
}

} // namespace

std::optional<PluginDescriptor> ReadPluginDescriptor(std::string_view text)
{
    // std::less<> lets find take a string_view without building a string first.
    std::map<std::string, std::string, std::less<>> values;
    ReadPluginTags(text, [&](const PluginTag& tag) {
        // When an element occurs twice, the later text replaces the earlier one.
        if (tag.kind == PluginTag::Open)
            values.insert_or_assign(std::string(tag.path), std::string(tag.text));
    });
    const auto value = [&](std::string_view path) -> std::optional<std::string> {
        const auto it = values.find(path);
        // A value over 512 bytes counts as missing, which refuses the whole descriptor.
        if (it == values.end() || it->second.size() > PluginDescriptor::kLongestValue)
            return std::nullopt;
        return it->second;
    };

    PluginDescriptor d;
    const auto location = value(kLocation);
    const auto port = value(kPort);
    const auto autoStart = value(kAutoStart);
    const auto mode = value(kMode);
    const auto position = value(kPosition);
    const auto size = value(kSize);
    if (!location || !port || !autoStart || !mode || !position || !size)
        return std::nullopt;
    std::size_t pos = 0;
    // Text after the number is ignored, so "5000 x" gives 5000. The range of a port is not checked
    // until CPluginHost::Launch.
    const auto portNumber = ScanInt(*port, pos);
    // The two words must match in case. ScanPair writes straight into d, which is thrown away if a
    // later test fails.
    if (!portNumber || (*autoStart != "True" && *autoStart != "False") || !ScanPair(*position, d.position) ||
        !ScanPair(*size, d.size))
        return std::nullopt;
    d.location = *location;
    d.port = *portNumber;
    d.autoStart = *autoStart == "True";
    d.mode = *mode;
    return d;
}

QString PluginProgramPath(const std::string& location, const QString& pluginFolder)
{
    const QString path = QString::fromUtf8(location.data(), static_cast<qsizetype>(location.size()));
    if (!path.startsWith('\\'))
        return path;
    QString relative = path.mid(1);
    relative.replace('\\', '/');
    QString current = pluginFolder;
    // Each name is looked up in the folder found so far: "\Tools\View.exe" first finds "Tools" in
    // the plugin folder, then "View.exe" in that. Empty parts are skipped, so a doubled backslash
    // does no harm.
    for (const QString& part : relative.split('/', Qt::SkipEmptyParts)) {
        const auto found = platform::CProgramFiles::FindInFolder(current, part);
        // A name that is not there (or would leave the folder) still makes a path, which then
        // does not open.
        current = found ? *found : current + '/' + part;
    }
    return current;
}

PluginMenu ReadPluginMenu(std::string_view text, int hostIndex)
{
    PluginMenu menu;
    int depth = 0; // popups opened and not closed
    uint32_t entry = 0;
    ReadPluginTags(text, [&](const PluginTag& tag) {
        const bool inMenu = tag.path.find(kMenuPath) != std::string_view::npos;
        switch (tag.kind) {
        case PluginTag::Open:
            if (inMenu) {
                menu.steps.push_back({PluginMenuStep::OpenPopup, std::string(tag.name), 0});
                ++depth;
            }
            break;
        case PluginTag::Close:
            // A closing tag with no popup open adds no step, so the menu builder is not sent above
            // the level it started from.
            if (inMenu && depth > 0) {
                menu.steps.push_back({PluginMenuStep::ClosePopup, std::string(tag.name), 0});
                --depth;
            }
            break;
        case PluginTag::Empty:
            // Numbers past 255 would reach into the bits of the next host's index.
            if (!inMenu || entry > 0xFF)
                break;
            // Host 2 and entry 3 give 0xF1E20000 + 0x200 + 3 = 0xF1E20203, which
            // CPluginHost::OnMenuCommand takes apart again.
            menu.steps.push_back({PluginMenuStep::Entry, std::string(tag.name),
                                  kPluginCommandBase + static_cast<uint32_t>(hostIndex) * 256u + entry});
            // The first 16 entries get a text to send. The index into entryTexts equals the entry
            // number because both grow together up to there.
            if (entry < kPluginEntryTexts) {
                const std::string full = std::string(tag.path) + '/' + std::string(tag.name);
                menu.entryTexts.emplace_back(Utf8Prefix(full, kLongestEntryText));
            }
            ++entry;
            break;
        }
    });
    return menu;
}
