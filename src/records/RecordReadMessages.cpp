/*
 * Turns a record-reading message code into finished text and delivers it. The code selects an
 * entry of the constant table, the language selects one of its two texts, and the numbers replace
 * the placeholders from left to right. Logging takes the language from the progress window, adds
 * the line and then raises the window's error count if the entry asks for it. Message boxes bypass
 * the table and take ready text.
 */
#include "records/RecordReadMessages.h"

#include "common/Host.h"
#include "common/ProgressLogDlg.h"

#include <array>

namespace {

using M = RecordReadMessage;

// Lookup goes by the code field, not by position, so entries may be reordered, except that the
// first one also answers for a code without an entry. Both texts of an entry need the same
// placeholders in the same order, since the numbers are filled in by position.
constexpr std::array kMessages{
    RecordReadMessageText{M::AnalogInfo, "ERROR IN ANALOG CHANNEL INFO", "VIRHE ANALOGIA KANAVAN INFOSSA", true},
    RecordReadMessageText{M::DigitalInfo, "ERROR IN DIGITAL CHANNEL INFO", "VIRHE DIGITAALI KANAVAN INFOSSA", true},
    RecordReadMessageText{M::NoRecord, "No record available!", "Ei valmiita tallenteita!", true},
    RecordReadMessageText{M::ChannelInit, "Channel init error!", "Kanavan alustus epäonnistui!", false},
    RecordReadMessageText{M::ChannelCount, "Incorrect channel count!", "Epäkelvollinen määrä kanavia!", true},
    RecordReadMessageText{M::TooManySamples, "TRANSFER ERROR = TOO MANY SAMPLES", "SIIRTO VIRHE = LIIKAA NÄYTTEITÄ",
                          true},
    RecordReadMessageText{M::SyncMissed, "TRANSFER ERROR = SYNC MISSED!", "SIIRTO VIRHE = TAHDISTUS MENETETTY!", true},
    RecordReadMessageText{M::ExpectedSample, "Expected sample %lu, got %lu", "Odotettiin näytettä %u, saatiin %u",
                          false},
    RecordReadMessageText{M::TooManyAnalog, "TRANSFER ERROR = Too many analog channels on data stream!",
                          "SIIRTO VIRHE = Ylimääräisiä analogia kanavia!", true},
    RecordReadMessageText{M::TooManyDigital, "TRANSFER ERROR = Too many digital channels on data stream!",
                          "SIIRTO VIRHE = Ylimääräisiä digitaali kanavia!", true},
    RecordReadMessageText{M::UnknownSampleType, "Unknown sample type! (type number:%d)", "Tuntematon näyte! (tyyppi:%d)",
                          true},
    RecordReadMessageText{M::BadChecksum, "CRC ERROR", "CRC ERROR", true},
};

// The placeholder at `pos` of a message text, or 0.
std::size_t PlaceholderLength(std::string_view text, std::size_t pos)
{
    // None of these begins with another, so the order of the tests does not matter.
    for (std::string_view p : {"%lu", "%u", "%d"}) {
        if (text.substr(pos).starts_with(p))
            return p.size();
    }
    return 0;
}

} // namespace

const RecordReadMessageText& RecordReadMessageTexts(RecordReadMessage code)
{
    for (const RecordReadMessageText& m : kMessages) {
        if (m.code == code)
            return m;
    }
    return kMessages.front();
}

// ExpectedSample in language 1 with the numbers 5 and 7 gives "Odotettiin näytettä 5, saatiin 7".
// Surplus numbers are ignored.
std::string FormatRecordReadMessage(RecordReadMessage code, int language, std::initializer_list<int64_t> numbers)
{
    const RecordReadMessageText& m = RecordReadMessageTexts(code);
    const std::string_view text = language == 1 ? m.finnish : m.english;
    std::string out;
    const int64_t* next = numbers.begin();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::size_t length = PlaceholderLength(text, i);
        // Once the numbers run out, later placeholders are copied as they stand.
        if (length == 0 || next == numbers.end()) {
            out += text[i];
            continue;
        }
        out += std::to_string(*next++);
        // The loop adds one more, so "%lu" moves i by 2 here and by 3 in all.
        i += length - 1;
    }
    return out;
}

void LogRecordReadMessage(CProgressLogDlg* progress, RecordReadMessage code, std::initializer_list<int64_t> numbers)
{
    if (progress == nullptr)
        return;
    progress->AddLine(FormatRecordReadMessage(code, progress->GetLanguage(), numbers));
    if (RecordReadMessageTexts(code).counted)
        progress->CountError();
}

void ShowRecordReadError(const std::string& text)
{
    IHost::Current().ShowSystemMessage(text, kRecordReadError, SystemIcon::Error);
}
