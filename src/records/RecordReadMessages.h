#pragma once
// What the readers of a relay's record replies tell the user: the progress-log messages, each in
// English and Finnish (the progress window's language 1), and the message boxes.

#include "common/MessageCatalog.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

class CProgressLogDlg;

enum class RecordReadMessage {
    AnalogInfo,
    DigitalInfo,
    NoRecord,
    ChannelInit,
    ChannelCount,
    TooManySamples,
    SyncMissed,
    ExpectedSample,   // two numbers: expected, received
    TooManyAnalog,
    TooManyDigital,
    UnknownSampleType, // one number: the slot's kind
    BadChecksum,       // a data reply whose prompt's checksum does not match it
};

struct RecordReadMessageText {
    RecordReadMessage code;
    const char* english;
    const char* finnish;
    // Counted in the progress window's errors.
    bool counted;
};

// The texts of a message, with its number placeholders ("%lu", "%u", "%d") as given.
const RecordReadMessageText& RecordReadMessageTexts(RecordReadMessage code);
// The text in `language` (1 Finnish) with the placeholders filled in order.
std::string FormatRecordReadMessage(RecordReadMessage code, int language, std::initializer_list<int64_t> numbers = {});
// Writes the message to the progress log in the window's language and counts it when it counts.
void LogRecordReadMessage(CProgressLogDlg* progress, RecordReadMessage code, std::initializer_list<int64_t> numbers = {});

inline constexpr char kRecordReadError[] = "Disturbance record read error";
// A message box of the reply readers.
void ShowRecordReadError(const std::string& text);

