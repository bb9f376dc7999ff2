#pragma once
// The marker codes (ParamTypeCode): an item whose name is a decimal number is a marker, and its
// number changes the flags of the items after it (CParameter::ApplyTypeCode), opens or ends a
// section, hangs a picture on the page, or marks items that the device finds by their place after
// it. In a group's info the same numbers are read beside the group types (GroupType.h).

#include <cstdint>

enum ParamTypeCode : int32_t {
    kCodeNone = 0,
    kCodeNewSection = 1,
    kCodePassword = 2,           // not editable in place; the item after it is the password item
    kCodeShared = 3,             // shares attributes; the three items after it are the locations
    kCodeEventBlock = 6,
    kCodeQuietMarker = 7,        // changes nothing; a group's info passes it over while it skips names
    kCodeOpensSection = 8,       // opens a section of its number, as 11, 12, 13 and 17 do
    kCodeSectionHeading = 9,
    kCodeBarSection = 10,        // keeps the empty bar above the first row
    kCodeNotWithChanges = 11,
    kCodeNotInWriteAll = 12,
    kCodeCondition = 13,         // the next item is the condition item, the marker after it its value
    kCodeTableBlock = 14,
    kCodeTableBlockEnd = 15,
    kCodeHidden = 17,
    kCodePrintPageBreak = 18,
    kCodePageEndsBefore = 20,
    kCodePhasor = 21,
    kCodeReadOnly = 22,
    kCodeRecorder = 24,          // the five record items follow it
    kCodeIpAddress = 25,         // the item after it holds the relay's network address
    kCodeTextList = 27,
    kCodeLevelBars = 29,
    kCodeLevelVariant = 30,
    kCodeMatrixGrid = 33,        // with empty description and label: a bit-matrix picture
    kCodeBitList = 35,
    kCodeGridRows = 37,          // the rows of a matrix grid
    kCodeTableLayout = 38,
    kCodeLedRows = 39,           // a group holding it is shown with the output matrix
    kCodeActiveSignals = 40,     // the item after it lists the active signals
    kCodeChoiceMask = 41,
    kCodeBitmap = 42,
    kCodeKeypad = 43,
    kCodeWriteLock = 44,         // the lock item after it, the lock-exempt list two places after
    kCodeMenuReloadList = 45,    // the names of the groups a menu reload reads again
    kCodeGroupRefreshList = 46,  // the names whose change marks their groups for re-read
    kCodeBarChart = 47,
    kCodeSignalPlayer = 48,      // the signal player's items follow it
    kCodeOneSlope = 49,
    kCodeTwoSlopes = 50,
    kCodeToggle = 51,
    kCodeWideEditor = 52,
    kCodeLastPlainMarker = 52,   // codes 37 to 52 are kept as marker items by a group's info
    kCodeOpensWithBar = 58,
    kCodeSectionHeadingAlike = 59,
    kCodeBlockEnd = 255,         // ends every block
    kCodeConstantFirst = 400000, // markers 400000 to 499999 name a constant shown beside the items
    kCodeConstantEnd = 500000,
};
