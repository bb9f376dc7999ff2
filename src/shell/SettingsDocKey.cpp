/*
 * Recognises the keywords that open the lines of a settings document and gives each one's text and
 * length limit by index. One constant table feeds both lookups: record keywords are tried at the
 * start of a line, field keywords at a position the caller passes. The field lookup goes through
 * an index by first letter, built from the same table at compile time. Nothing here changes at run
 * time.
 */
#include "shell/SettingsDocKey.h"

#include <array>

namespace {

// An entry's position is its SettingsDocKey value, so the empty entries must stay to hold the
// later ones in place.
constexpr std::array<SettingsDocKeyword, kDocKeyCount> kKeywords{{
    {"", 0},
    {"", 0},
    {"*** ZOLTCFG DOCUMENT ***", 220},
    {"DEVICE:", 220},
    {"   GROUP:", 220},
    {"     SUBGROUP:", 220},
    {"     PARAMETER:", 32},
    {"       PARAMETER:", 32},
    {"*** END OF DOCUMENT ***", 220},
    {"", 0},
    {"DeviceType:    ", 220},
    {"SerNo:         ", 220},
    {"PwdName:       ", 220},
    {"MainLocation:  ", 220},
    {"SubLocation:   ", 220},
    {"CustomName:    ", 220},
    {"UseMainLoc:    ", 220},
    {"UseSubLoc:     ", 220},
    {"UseCustomName: ", 220},
    {"ViewType:", 32},
    {"Unit:", 220},
    {"Length:", 32},
    {"Label:", 64},
    {"Desc:", 220},
    {"Access:", 32},
    {"ReadAccess:", 32},
    {"WriteAccess:", 32},
    {"Range:", 4096},
    {"Value:", 204800},
    {"ValuePrev:", 204800},
    {"TypeFlags:", 32},
    {"DependValue:", 32},
    {"ValueCount:", 220},
    {"ValueType:", 220},
    {"Selected:", 10},
    {"GroupCount:", 32},
    {"ConfPwd:       ", 220},
    {"OperPwd:       ", 220},
    {"ShowOnlySelGrp:", 10},
    {"ShowOnlyUsedSg:", 10},
    {"Folder:", 32},
}};

bool StartsWith(std::string_view line, std::size_t pos, std::string_view keyword)
{
    // `pos` must not exceed the line's size, or the unsigned subtraction wraps and compare throws.
    return line.size() - pos >= keyword.size() && line.compare(pos, keyword.size(), keyword) == 0;
}

// Field indexes by the first letter of their keyword, so that a line is compared with the few
// keywords it can begin with. No field keyword is the start of another.
struct FieldsByLetter {
    // The fullest letters, S and V, take five of the six places; a seventh keyword under one
    // letter would not compile.
    std::array<std::array<unsigned char, 6>, 128> keys{};
    std::array<unsigned char, 128> counts{};

    constexpr FieldsByLetter()
    {
        for (int k = kDocFirstField; k < kDocKeyCount; ++k) {
            auto first = static_cast<unsigned char>(kKeywords[static_cast<std::size_t>(k)].text[0]);
            keys[first][counts[first]++] = static_cast<unsigned char>(k);
        }
    }
};

constexpr FieldsByLetter kFieldsByLetter;

} // namespace

const SettingsDocKeyword& DocKeyword(int index)
{
    // An index outside the table, negative ones included, throws std::out_of_range.
    return kKeywords.at(static_cast<std::size_t>(index));
}

// `length` is written only on a match.
int RecordKeyAt(std::string_view line, std::size_t& length)
{
    auto match = [&](int index) {
        std::string_view keyword = kKeywords[static_cast<std::size_t>(index)].text;
        if (!StartsWith(line, 0, keyword))
            return false;
        length = keyword.size();
        return true;
    };
    if (line.empty())
        return kDocKeyNone;
    // Compared only with the keywords that begin with the line's first byte, and for the indented
    // ones only with those of its number of leading blanks.
    switch (line[0]) {
    case '*':
        if (match(kDocHeader))
            return kDocHeader;
        // An end line with more text after the keyword matches too; `length` covers the keyword
        // alone.
        if (match(kDocEnd))
            return kDocEnd;
        // This header is 23 characters against 24 for the current one, so it reports its own
        // length.
        if (StartsWith(line, 0, kOldDocHeader)) {
            length = kOldDocHeader.size();
            return kDocHeader;
        }
        return kDocKeyNone;
    case 'D':
        return match(kDocDevice) ? kDocDevice : kDocKeyNone;
    case ' ':
        // A line of blanks only gives npos and falls to the default.
        switch (line.find_first_not_of(' ')) {
        case 3:
            return match(kDocGroup) ? kDocGroup : kDocKeyNone;
        case 5:
            if (match(kDocSubGroup))
                return kDocSubGroup;
            return match(kDocParameter) ? kDocParameter : kDocKeyNone;
        case 7:
            return match(kDocSubParameter) ? kDocSubParameter : kDocKeyNone;
        default:
            return kDocKeyNone;
        }
    default:
        return kDocKeyNone;
    }
}

// For "ValueType:" at `pos`, the V list 19, 28, 29, 32, 33 is tried in that order and the last
// matches.
int FieldKeyAt(std::string_view line, std::size_t pos)
{
    if (pos >= line.size())
        return kDocKeyNone;
    auto first = static_cast<unsigned char>(line[pos]);
    // The letter tables have 128 entries, so a byte of a multi-byte UTF-8 character would index
    // past them.
    if (first >= 128)
        return kDocKeyNone;
    for (unsigned char i = 0; i < kFieldsByLetter.counts[first]; ++i) {
        int k = kFieldsByLetter.keys[first][i];
        if (StartsWith(line, pos, kKeywords[static_cast<std::size_t>(k)].text))
            return k;
    }
    return kDocKeyNone;
}
