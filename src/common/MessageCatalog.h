#pragma once
// The message catalog: for each MessageCode (0 to 38) the caption, up to three text lines, the
// icon, the buttons and the default button of the program's message box. The translation table's
// "MessageBox" entry of a code replaces its English texts place by place; the caller's arguments
// fill the "%d" and "%s" places of text lines 1 and 2. Knows no widgets: CMessageBoxDlg shows what
// is prepared here.

#include "common/Host.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

class CLanguageTable;

using MessageCode = int;

// The catalog's codes, in the order of its rows.
enum CatalogMessage : MessageCode {
    kMsgSaveNewDocument = 0,
    kMsgSaveChanges = 1,
    kMsgSaveRecord = 2,
    kMsgNoRecord = 3,
    kMsgClearOldestRecord = 4,
    kMsgClearAllRecords = 5,
    kMsgReadOldestRecord = 6,
    kMsgChannelReadError = 7,
    kMsgChannelError = 8,
    kMsgCannotLockMemory = 9,
    kMsgChannelsMissing = 10,
    kMsgWrongSerialNumber = 11,
    kMsgWrongDevice = 12,
    kMsgDeviceReboot = 13,
    kMsgBootLoaderNeeded = 14,
    kMsgFirmwareUpdateWarning = 15,
    kMsgFirmwareUpdated = 16,
    kMsgDatabaseBackedUp = 17,
    kMsgDatabaseRestored = 18,
    kMsgBootCodeUpdated = 19,
    kMsgRebootNow = 20,
    kMsgVersionMismatch = 21,
    kMsgClockSent = 22,
    kMsgAddLogicFunction = 23,
    kMsgRemoveLogicConnection = 24,
    kMsgRetryRead = 25,
    kMsgRangeQuestion = 26,
    kMsgIncorrectPassword = 27,
    kMsgLanguageChanged = 28,
    kMsgLanguageUpdated = 29,
    kMsgFlashErase = 30,
    kMsgScalingError = 31,
    kMsgSampleRateError = 32,
    kMsgDeviceTypeUnchecked = 33,
    kMsgFileCorrupted = 34,
    kMsgCannotOpenFile = 35,
    kMsgUnknownSignal = 36,
    kMsgReleaseLatches = 37,
    kMsgLatchesNotReleased = 38,
};

// The range question of the describe command; its caption comes from the item, not the catalog.
inline constexpr MessageCode kRangeQuestionCode = kMsgRangeQuestion;

// The optional flags word of a question; its values are the platform's message-box flags.
enum MessageBoxFlags : uint32_t {
    kMbYesNoCancel = 0x3,
    kMbYesNo = 0x4,
    kMbIconQuestion = 0x20,
    kMbIconExclamation = 0x30,
};

// Icons, as the platform numbers its system icons.
enum MessageIcon : int {
    kIconNone = -1,
    kIconQuestion = 32,
    kIconExclamation = 48,
};

// Control ids of the buttons; the default button is named by one of them.
enum MessageButtonId : int {
    kButtonYes = 1010,
    kButtonNo = 1011,
    kButtonCancel = 2,
};

// What the box shows. Before a code is applied: no caption (the box keeps its own), no texts, no
// icon, Yes, No and Cancel, Cancel as default.
struct MessageBoxContent {
    std::optional<std::string> caption;  // UTF-8
    std::array<std::u16string, 3> lines;
    int icon = kIconNone;
    bool okMode = false;  // the Yes button is a single OK
    bool yes = true;
    bool no = true;
    bool cancel = true;
    int defaultButton = kButtonCancel;
};

// The message `code` with the table's lines (none when `table` is null), its places filled from
// `args`, then the buttons and icon of `flags` when it is not 0. An unknown code, and the range
// question, have only the table's lines.
MessageBoxContent MessageByCode(MessageCode code, uint32_t flags, std::span<const MessageArg> args,
                                const CLanguageTable* table);

// The range question: the caption is the item's name and description joined by ",", or the one
// that is given; the texts are the table's or the catalog's of code 26.
MessageBoxContent RangeQuestion(const std::optional<std::string>& name, const std::optional<std::string>& description,
                                const CLanguageTable* table);

// Fills the places of one line from the arguments not used yet, counting those it uses in `used`.
// "%d" and "%s" each take the next argument (an integer shown in decimal, a text as it is); a '%'
// followed by anything else uses up every remaining argument and leaves the rest of the line as it
// is. Inserted values are never searched for places.
std::string FormatMessageLine(std::string_view text, std::span<const MessageArg> args, size_t& used);

// An argument as text: an integer in signed decimal, a text in UTF-8.
std::string MessageArgText(const MessageArg& arg);
