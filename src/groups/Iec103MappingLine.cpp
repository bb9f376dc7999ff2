#include "groups/Iec103MappingLine.h"

#include "common/TextLines.h"
#include "common/Utf8.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

constexpr std::array<std::pair<std::string_view, int>, 6> kAsduMeasurands{{
    {"3.1", 1}, {"3.2", 2}, {"3.3", 4}, {"3.4", 2}, {"4", 1}, {"9", 9}}};

// The integer at the start of `text` (after blanks, with a sign), as the C library reads it.
std::optional<int> IntAt(std::string_view text, std::size_t& used)
{
    std::size_t at = text.find_first_not_of(' ');
    if (at == std::string_view::npos)
        return std::nullopt;
    if (text[at] == '+')
        ++at;
    int value = 0;
    const auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), value);
    if (error != std::errc())
        return std::nullopt;
    used = static_cast<std::size_t>(end - text.data());
    return value;
}

std::optional<int> IntAfter(std::string_view line, std::string_view key, std::size_t& end)
{
    const std::size_t at = line.find(key);
    if (at == std::string_view::npos)
        return std::nullopt;
    std::size_t used = 0;
    const std::optional<int> value = IntAt(line.substr(at + key.size()), used);
    end = at + key.size() + used;
    return value;
}

// "D=list/code[,code...]".
void ParseSignals(std::string_view line, Iec103MappingLine& out)
{
    std::size_t end = 0;
    const std::optional<int> list = IntAfter(line, " D=", end);
    if (!list || end >= line.size() || line[end] != '/')
        return;
    out.list = *list;
    std::string_view rest = line.substr(end + 1);
    while (true) {
        std::size_t used = 0;
        const std::optional<int> code = IntAt(rest, used);
        if (!code)
            break;
        out.codes.push_back(*code);
        if (used >= rest.size() || rest[used] != ',' || out.codes.size() >= Iec103MappingLine::kMaxMeasurands)
            break;
        rest = rest.substr(used + 1);
    }
}

} // namespace

std::optional<Iec103MappingLine> Iec103MappingLine::Parse(std::string_view line)
{
    const std::size_t f = line.find(": F=");
    const std::size_t i = line.find(" I=");
    const std::size_t t = line.find(" T=");
    if (f == std::string_view::npos || i == std::string_view::npos || t == std::string_view::npos)
        return std::nullopt;
    Iec103MappingLine out;
    std::size_t used = 0;
    out.number = IntAt(line.substr(0, f), used).value_or(0);
    out.fun = IntAt(line.substr(f + 4), used).value_or(0);
    out.inf = IntAt(line.substr(i + 3), used).value_or(0);
    out.type = t + 3 < line.size() ? line[t + 3] : '\0';
    if (const std::size_t e = line.find(" E="); e != std::string_view::npos)
        out.flags = std::string(line.substr(e + 3, 3));
    if (const std::size_t a = line.find(" ASDU="); a != std::string_view::npos) {
        const std::string_view rest = line.substr(a + 6);
        out.asdu = std::string(rest.substr(0, rest.find(' ')));
    }
    ParseSignals(line, out);
    return out;
}

int Iec103MappingLine::MeasurandCount(std::string_view asdu)
{
    for (const auto& [text, count] : kAsduMeasurands) {
        if (text == asdu)
            return count;
    }
    return 0;
}

const std::vector<std::string_view>& Iec103MappingLine::AsduTexts()
{
    static const std::vector<std::string_view> texts = [] {
        std::vector<std::string_view> all;
        for (const auto& entry : kAsduMeasurands)
            all.push_back(entry.first);
        return all;
    }();
    return texts;
}

std::string_view Iec103MappingLine::AfterNumber(std::string_view line)
{
    const std::size_t at = line.find(": ");
    return at == std::string_view::npos ? line : line.substr(at + 2);
}

int Iec103MappingLine::LeadingNumber(std::string_view line)
{
    std::size_t used = 0;
    return IntAt(line, used).value_or(0);
}

namespace {

void RenumberFrom(CTextLines& lines, int first, int delta)
{
    CTextLines counted = lines;
    const int count = counted.CountLines();
    for (int i = first; i < count; ++i) {
        const std::string line = Utf16ToUtf8(lines.GetLine(i));
        if (line.find(": ") == std::string::npos)
            continue;
        char number[16];
        std::snprintf(number, sizeof number, "%03d: ", Iec103MappingLine::LeadingNumber(line) + delta);
        lines.SetLine(i, Utf8ToUtf16(number + std::string(Iec103MappingLine::AfterNumber(line))));
    }
}

} // namespace

namespace Iec103MappingEdit {

void RemoveLine(CTextLines& lines, int index)
{
    lines.DeleteLine(index);
    RenumberFrom(lines, index, -1);
}

void InsertLine(CTextLines& lines, int index, std::string_view line)
{
    CTextLines counted = lines;
    const int count = counted.CountLines();
    // The lines from `index` on move down one place, the last first.
    for (int i = count; i > index; --i)
        lines.SetLine(i, lines.GetLine(i - 1));
    lines.SetLine(index, Utf8ToUtf16(line));
    RenumberFrom(lines, index + 1, 1);
}

bool RemoveAfterSameType(CTextLines& lines, int index, char type)
{
    if (index <= 0)
        return false;
    const std::optional<Iec103MappingLine> before = Iec103MappingLine::Parse(Utf16ToUtf8(lines.GetLine(index - 1)));
    if (!before || before->type != type)
        return false;
    RemoveLine(lines, index);
    return true;
}

int EditNumber(std::u16string_view text)
{
    return std::atoi(Utf16ToUtf8(text).c_str());
}

} // namespace Iec103MappingEdit
