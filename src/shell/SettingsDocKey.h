#pragma once
// The keywords of a settings document by index. A record is a line that begins with a record
// keyword (2 to 8) and the field lines after it, each a field keyword (10 to 40) and its value.
// Each index has a longest value, in UTF-16 characters; indexes 0, 1 and 9 have no keyword.

#include <array>
#include <cstddef>
#include <string_view>

enum SettingsDocKey : int {
    kDocKeyNone = 0,
    // Record keywords.
    kDocHeader = 2,
    kDocDevice = 3,
    kDocGroup = 4,
    kDocSubGroup = 5,
    kDocParameter = 6,
    kDocSubParameter = 7,   // in the table, but no record of the program carries it
    kDocEnd = 8,
    // Field keywords.
    kDocDeviceType = 10,
    kDocSerNo = 11,
    kDocPwdName = 12,
    kDocMainLocation = 13,
    kDocSubLocation = 14,
    kDocCustomName = 15,
    kDocUseMainLoc = 16,
    kDocUseSubLoc = 17,
    kDocUseCustomName = 18,
    kDocViewType = 19,
    kDocUnit = 20,
    kDocLength = 21,
    kDocLabel = 22,
    kDocDesc = 23,
    kDocAccess = 24,
    kDocReadAccess = 25,
    kDocWriteAccess = 26,
    kDocRange = 27,
    kDocValue = 28,
    kDocValuePrev = 29,
    kDocTypeFlags = 30,
    kDocDependValue = 31,
    kDocValueCount = 32,    // in the table, but no record of the program carries it
    kDocValueType = 33,
    kDocSelected = 34,
    kDocGroupCount = 35,
    kDocConfPwd = 36,
    kDocOperPwd = 37,
    kDocShowOnlySelGrp = 38,
    kDocShowOnlyUsedSg = 39,
    kDocFolder = 40,
};

inline constexpr int kDocKeyCount = 41;
inline constexpr int kDocFirstField = 10;

// The header of documents of older program versions, accepted on reading as index 2.
inline constexpr std::string_view kOldDocHeader = "*** MORVEX DOCUMENT ***";

struct SettingsDocKeyword {
    std::string_view text;   // exact, blanks included; empty for 0, 1 and 9
    int limit;               // longest value in UTF-16 characters
};

// Indexes 2 to 8 are record keywords, 10 to 40 field keywords. Keywords 10 to 18 and 36 to 39 are
// padded with blanks to 15 characters.
inline constexpr std::array<SettingsDocKeyword, kDocKeyCount> kDocKeywords{{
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

// The keyword of an index 0 to 40.
inline const SettingsDocKeyword& DocKeyword(int index)
{
    return kDocKeywords[static_cast<std::size_t>(index)];
}

constexpr bool IsRecordKey(int index)
{
    return index >= kDocHeader && index <= kDocEnd;
}

// The lookups below run for every line of a document, so they are inline.
namespace settings_doc_detail {

// Compared byte by byte: most lines differ from a keyword in their first letter, and a library
// call per keyword would cost more than the comparison.
constexpr bool StartsWith(std::string_view line, std::size_t pos, std::string_view keyword)
{
    if (line.size() - pos < keyword.size())
        return false;
    for (std::size_t i = 0; i < keyword.size(); ++i) {
        if (line[pos + i] != keyword[i])
            return false;
    }
    return true;
}

// Field indexes by the first letter of their keyword, so that a line is compared with the few
// keywords it can begin with. No field keyword is the start of another.
struct FieldsByLetter {
    std::array<std::array<unsigned char, 6>, 128> keys{};
    std::array<unsigned char, 128> counts{};

    constexpr FieldsByLetter()
    {
        for (int k = kDocFirstField; k < kDocKeyCount; ++k) {
            auto first = static_cast<unsigned char>(kDocKeywords[static_cast<std::size_t>(k)].text[0]);
            keys[first][counts[first]++] = static_cast<unsigned char>(k);
        }
    }
};

inline constexpr FieldsByLetter kFieldsByLetter;

constexpr int MatchRecord(std::string_view line, int index, std::size_t& length)
{
    std::string_view keyword = kDocKeywords[static_cast<std::size_t>(index)].text;
    if (!StartsWith(line, 0, keyword))
        return kDocKeyNone;
    length = keyword.size();
    return index;
}

} // namespace settings_doc_detail

// The number of blanks a line begins with.
constexpr std::size_t LeadingBlanks(std::string_view line)
{
    std::size_t blanks = 0;
    while (blanks < line.size() && line[blanks] == ' ')
        ++blanks;
    return blanks;
}

// The record keyword that the line begins with (leading blanks included, the older header as
// kDocHeader), or kDocKeyNone; `length` receives the keyword's length. `blanks` is the line's
// LeadingBlanks. A line is compared only with the keywords that begin with its first byte, and
// an indented one only with those of its number of blanks and its first letter.
constexpr int RecordKeyAt(std::string_view line, std::size_t blanks, std::size_t& length)
{
    using namespace settings_doc_detail;
    if (line.empty())
        return kDocKeyNone;
    switch (line[0]) {
    case '*':
        if (int k = MatchRecord(line, kDocHeader, length); k != kDocKeyNone)
            return k;
        if (int k = MatchRecord(line, kDocEnd, length); k != kDocKeyNone)
            return k;
        if (StartsWith(line, 0, kOldDocHeader)) {
            length = kOldDocHeader.size();
            return kDocHeader;
        }
        return kDocKeyNone;
    case 'D':
        return MatchRecord(line, kDocDevice, length);
    case ' ': {
        const char letter = blanks < line.size() ? line[blanks] : ' ';
        if (blanks == 3 && letter == 'G')
            return MatchRecord(line, kDocGroup, length);
        if (blanks == 5 && letter == 'S')
            return MatchRecord(line, kDocSubGroup, length);
        if (blanks == 5 && letter == 'P')
            return MatchRecord(line, kDocParameter, length);
        if (blanks == 7 && letter == 'P')
            return MatchRecord(line, kDocSubParameter, length);
        return kDocKeyNone;
    }
    default:
        return kDocKeyNone;
    }
}

constexpr int RecordKeyAt(std::string_view line, std::size_t& length)
{
    return RecordKeyAt(line, LeadingBlanks(line), length);
}

// The field keyword that begins at `pos` of the line, or kDocKeyNone.
constexpr int FieldKeyAt(std::string_view line, std::size_t pos)
{
    using namespace settings_doc_detail;
    if (pos >= line.size())
        return kDocKeyNone;
    auto first = static_cast<unsigned char>(line[pos]);
    if (first >= 128)
        return kDocKeyNone;
    for (unsigned char i = 0; i < kFieldsByLetter.counts[first]; ++i) {
        int k = kFieldsByLetter.keys[first][i];
        if (StartsWith(line, pos, kDocKeywords[static_cast<std::size_t>(k)].text))
            return k;
    }
    return kDocKeyNone;
}
