/*
 * Handles the "s" commands that change the device's SCL store: its datasets and the subscription
 * file. The file arrives in steps that build on each other: numbered lines are collected, a size
 * is accepted once the lines cover it, and a matching checksum turns them into the kept file. A
 * new line cancels the accepted size, so the size has to be sent again before the checksum. Sets
 * with other names go to the handler registered before.
 */
#include "commands/SclCommands.h"

#include "commands/ItemCommands.h"

#include <charconv>
#include <optional>
#include <string>
#include <string_view>

namespace sim {
namespace {

// The number must fill the whole text: "12a", " 12" and "+12" give nothing, and so does a value
// too large for T. A minus sign is read for signed types only, which is why callers using int test
// the lower bound themselves.
template <class T>
std::optional<T> Number(std::string_view text, int base = 10)
{
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// True for an empty text as well, so the caller has to check the length.
bool IsHex(std::string_view text)
{
    return text.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
}

// "S61850_DSnn_" and what follows; the dataset number 1 to kDataSets.
std::optional<int> DataSetNumber(std::string_view name, std::string_view& rest)
{
    constexpr std::string_view kHead = "S61850_DS";
    // In "S61850_DS03_Nodes[2]" the head takes 9 characters, "03" follows, the underscore is at
    // position 11 and the rest is "Nodes[2]". The number always has two digits, and the length is
    // tested before position 11 is read.
    if (name.substr(0, kHead.size()) != kHead || name.size() < kHead.size() + 3 || name[kHead.size() + 2] != '_')
        return std::nullopt;
    const auto number = Number<int>(name.substr(kHead.size(), 2));
    if (!number || *number < 1 || *number > CSimSclStore::kDataSets)
        return std::nullopt;
    rest = name.substr(kHead.size() + 3);
    return number;
}

void SetNodes(CCommandContext& command, CSimDataSet& dataSet, std::string_view index, const std::string& value)
{
    CSimSclStore& store = command.Device().scl;
    const auto k = index.size() > 2 && index.front() == '[' && index.back() == ']'
                       ? Number<size_t>(index.substr(1, index.size() - 2))
                       : std::nullopt;
    // An index outside the store's fixed range is an illegal parameter, while one above the
    // device's own maxMembers is refused further down as not writable.
    if (!k || *k > CSimSclStore::kMaxMembers) {
        command.AddError(kIllegalParameter);
        return;
    }
    if (*k == 0) {
        const auto count = Number<int>(value);
        // The count cannot exceed the members already held, so a client sends the members first
        // and "[0]" after them.
        if (!count || *count < 0 || static_cast<size_t>(*count) > dataSet.members.size()) {
            command.AddError(kCannotWrite);
            return;
        }
        dataSet.count = *count;
        return;
    }
    // A member may replace one already held or follow directly on the last: with two members,
    // index 3 is taken and 4 is refused.
    if (*k > store.maxMembers || value.empty() || *k > dataSet.members.size() + 1) {
        command.AddError(kCannotWrite);
        return;
    }
    dataSet.members[*k] = value;
}

void SetExtRefLine(CCommandContext& command, const std::string& value)
{
    constexpr size_t kDigits = 2 * CSimSclStore::kLineBytes;
    const auto number = value.size() >= kDigits + 2 && IsHex(value)
                            ? Number<size_t>(std::string_view(value).substr(0, value.size() - kDigits), 16)
                            : std::nullopt;
    if (!number || *number * CSimSclStore::kLineBytes >= CSimSclStore::kMaxFileBytes) {
        command.AddError(kCannotWrite);
        return;
    }
    std::vector<uint8_t> bytes;
    // The results are used without a test: IsHex has passed the whole value and kDigits is even,
    // so each pair is a readable byte.
    for (size_t i = value.size() - kDigits; i < value.size(); i += 2)
        bytes.push_back(*Number<uint8_t>(std::string_view(value).substr(i, 2), 16));
    CSimSclStore& store = command.Device().scl;
    store.lines[*number] = std::move(bytes);
    // The size was accepted for the lines as they were; SetExtRefCrc refuses until it has been
    // confirmed again.
    store.size.reset();
}

// The file as its lines give it, when every line up to its size has come.
std::optional<std::vector<uint8_t>> AssembledFile(const CSimSclStore& store, size_t size)
{
    std::vector<uint8_t> file;
    for (size_t n = 0; n * CSimSclStore::kLineBytes < size; ++n) {
        const auto line = store.lines.find(n);
        if (line == store.lines.end())
            return std::nullopt;
        file.insert(file.end(), line->second.begin(), line->second.end());
    }
    file.resize(size);
    return file;
}

void SetExtRefSize(CCommandContext& command, const std::string& value)
{
    CSimSclStore& store = command.Device().scl;
    const auto size = Number<size_t>(value);
    if (!size || *size > CSimSclStore::kMaxFileBytes) {
        command.AddError(kCannotWrite);
        return;
    }
    if (*size == 0) {
        store.lines.clear();
        store.size.reset();
        store.extRefFile.reset();
        // The relay gives back what it keeps: an empty file once it was removed.
        command.Device().descriptionFiles["ExtRefIID"].clear();
        return;
    }
    if (!AssembledFile(store, *size)) {
        command.AddError(kCannotWrite);
        return;
    }
    store.size = *size;
}

void SetExtRefCrc(CCommandContext& command, const std::string& value)
{
    CSimSclStore& store = command.Device().scl;
    const auto crc = Number<uint32_t>(value);
    const auto file = store.size ? AssembledFile(store, *store.size) : std::nullopt;
    // The client sends the CRC without its top bit. For the bytes "123456789" the CRC-32 is
    // 0xCBF43926, so the value expected is 0x4BF43926, written in decimal.
    if (!crc || !file || (SimCrc32(file->data(), file->size()) & 0x7FFFFFFFu) != *crc) {
        command.AddError(kCannotWrite);
        return;
    }
    store.extRefFile = *file;
    command.Device().descriptionFiles["ExtRefIID"] = std::string(file->begin(), file->end());
    // The collected lines have served their purpose; clearing them keeps a later transfer from
    // being completed with lines of this one.
    store.lines.clear();
    store.size.reset();
}

// True when the set was one of ours.
bool SetScl(CCommandContext& command)
{
    const std::string& arguments = command.Arguments();
    const size_t equals = arguments.find('=');
    if (equals == std::string::npos)
        return false;
    const std::string_view name = std::string_view(arguments).substr(0, equals);
    const std::string value = UnquotedValue(std::string_view(arguments).substr(equals + 1));
    CSimSclStore& store = command.Device().scl;
    // Filled by DataSetNumber on success only. It is a view into the command's arguments, so it is
    // valid no longer than they are.
    std::string_view rest;
    if (name == "I61850_DeleteDatasets") {
        if (value != "#1") {
            command.AddError(kCannotWrite);
            return true;
        }
        store.dataSets.clear();
        ++store.deletes;
    } else if (const auto number = DataSetNumber(name, rest)) {
        if (rest.substr(0, 5) == "Nodes") {
            SetNodes(command, store.dataSets[*number], rest.substr(5), value);
        } else if (rest == "Name" && !value.empty()) {
            store.dataSets[*number].name = value;
        } else {
            command.AddError(kIllegalParameter);
        }
    } else if (name == "extrefiid") {
        SetExtRefLine(command, value);
    } else if (name == "extrefsize") {
        SetExtRefSize(command, value);
    } else if (name == "extrefcrc") {
        SetExtRefCrc(command, value);
    } else {
        // No error is added for a foreign name, because the handler before this one still has to
        // answer it.
        return false;
    }
    return true;
}

} // namespace

uint32_t SimCrc32(const uint8_t* bytes, size_t count)
{
    // Bits are taken lowest first, hence the right shift and the mirrored polynomial. The register
    // starts as all ones and is inverted at the end, so no bytes at all give 0.
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < count; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ ((crc & 1u) != 0 ? 0xEDB88320u : 0u);
    }
    return ~crc;
}

void RegisterSclCommands(CCommandTable& table)
{
    // Copied out of the table before Add registers the new handler under the same name.
    const CommandHandler* found = table.Find("s");
    CommandHandler setItem = found != nullptr ? *found : CommandHandler();
    table.Add("s", [setItem](CCommandContext& command) {
        if (SetScl(command))
            return;
        if (setItem)
            setItem(command);
        else
            command.AddError(kUnknownCommand);
    });
}

} // namespace sim
