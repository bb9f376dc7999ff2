#pragma once
// The keywords of a settings document by index. A record is a line that begins with a record
// keyword (2 to 8) and the field lines after it, each a field keyword (10 to 40) and its value.
// Each index has a longest value, in UTF-16 characters; indexes 0, 1 and 9 have no keyword.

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

// The keyword of an index 0 to 40.
const SettingsDocKeyword& DocKeyword(int index);

constexpr bool IsRecordKey(int index)
{
    return index >= kDocHeader && index <= kDocEnd;
}

// The record keyword that the line begins with (leading blanks included, the older header as
// kDocHeader), or kDocKeyNone; `length` receives the keyword's length.
int RecordKeyAt(std::string_view line, std::size_t& length);

// The field keyword that begins at `pos` of the line, or kDocKeyNone.
int FieldKeyAt(std::string_view line, std::size_t pos);
