/*
 * Fills an ItemDescription from the device's description reply, one line at a time. Parse resets
 * the record and the range state, and ReadLine stores each keyed line until "VALUE:" is met;
 * everything from there on goes to ReadValue. ReadRange joins the numbered range lines, using
 * members that carry the expected number and whether a range was seen, and the joined text is
 * judged once the lines are done. AskForRange steps in when no range came. A refusal ends the
 * parse with false and may leave the record partly filled.
 */
#include "comm/DescriptionParser.h"

#include "comm/ReplyValue.h"
#include "common/Host.h"
#include "common/LogText.h"
#include "common/MessageCatalog.h"
#include "common/ProgressLogDlg.h"
#include "common/StringTools.h"
#include "common/Utf8.h"

#include <optional>
#include <string>

namespace {

constexpr std::string_view kValueKey = "VALUE:";
constexpr size_t kStringLength = 32;

constexpr Twin kIllegalRange{"ILLEGAL RANGE", "VIRHEELLINEN RANGE"};
constexpr Twin kIllegalDescription{"ILLEGAL DESCRIPTION", "VIRHEELLINEN DESCRIPTION"};
constexpr Twin kIllegalLength{"ILLEGAL LENGTH", "VIRHEELLINEN LENGTH"};
constexpr Twin kIllegalAccess{"ILLEGAL ACCESS", "VIRHEELLINEN ACCESS"};
constexpr Twin kIllegalUnit{"ILLEGAL UNIT - IGNORED", "VIRHEELLINEN UNIT - OHITETAAN"};
constexpr Twin kIllegalLabel{"ILLEGAL LABEL - IGNORED", "VIRHEELLINEN LABEL - OHITETAAN"};

// Items of these access kinds are commands: an empty range is theirs.
bool IsCommandItem(std::string_view access)
{
    return access.find("OpC") != std::string_view::npos || access.find("CoC") != std::string_view::npos ||
           access.find("R C") != std::string_view::npos;
}

} // namespace

void CDescriptionParser::Log(std::string_view text) const
{
    if (m_progress != nullptr)
        m_progress->AddLine(text);
}

// Marks the parse as failed and logs why. Some paths return false without coming here, so a false
// from Parse does not by itself mean that m_failed is set.
CDescriptionParser::Line CDescriptionParser::Refuse(const Twin& text)
{
    m_failed = true;
    Log(TextOf(text, m_progress));
    return Line::Refused;
}

bool CDescriptionParser::Parse(std::string_view reply, ItemDescription& record)
{
    record.Clear();
    m_failed = false;
    m_rangeGiven = false;
    m_nextRangeLine = 0;
    size_t valueAt = std::string_view::npos;
    for (size_t at = 0; at < reply.size();) {
        // A last line without a line end runs to the end of the reply; the step of two then passes
        // the end and stops the loop.
        const size_t end = std::min(reply.find("\r\n", at), reply.size());
        const std::string_view line = reply.substr(at, end - at);
        const Line result = ReadLine(line, record);
        if (result == Line::Refused)
            return false;
        if (result == Line::Value) {
            // An offset into the whole reply, not into the line, because a value may span several
            // lines: "VALUE:5" at offset 20 gives 26.
            valueAt = at + kValueKey.size();
            break;
        }
        at = end + 2;
    }
    if (m_rangeGiven && record.range.size() < ItemDescription::kShortestRange) {
        Refuse(kIllegalRange);
        return false;
    }
    if (!m_rangeGiven && !AskForRange(record))
        return false;
    if (valueAt != std::string_view::npos)
        ReadValue(reply.substr(valueAt), record);
    return true;
}

// An over-long unit or label is logged and skipped, and the record stays usable; an over-long
// description or a bad length or access refuses the whole reply.
CDescriptionParser::Line CDescriptionParser::ReadLine(std::string_view line, ItemDescription& record)
{
    int number = 0;
    if (const size_t v = FindIndexedKeyValue(line, "RANGE", number); v != std::string_view::npos)
        return ReadRange(line, v, number, record);
    if (const size_t v = FindKeyValue(line, "DESCRIPTION:"); v != std::string_view::npos) {
        if (line.size() - v > ItemDescription::kDescriptionWidth)
            return Refuse(kIllegalDescription);
        record.description.assign(line.substr(v));
    } else if (const size_t v = FindKeyValue(line, "UNIT:"); v != std::string_view::npos) {
        if (line.size() - v > ItemDescription::kUnitWidth)
            Log(TextOf(kIllegalUnit, m_progress));
        else
            record.unit.assign(line.substr(v));
    } else if (const size_t v = FindKeyValue(line, "LABEL:"); v != std::string_view::npos) {
        if (line.size() - v > ItemDescription::kLabelWidth)
            Log(TextOf(kIllegalLabel, m_progress));
        else
            record.label.assign(line.substr(v));
    } else if (const size_t v = FindKeyValue(line, "LENGTH:"); v != std::string_view::npos) {
        const std::string_view value = line.substr(v);
        if (value.empty())
            return Line::Refused;
        // Only the text before the first blank has to be a number, so "16 CHARS" gives 16.
        const auto length = WholeDecimalNumber(value.substr(0, value.find_first_of(" \t")));
        if (!length || *length < 0 || *length > ItemDescription::kLongestLength)
            return Refuse(kIllegalLength);
        record.length = static_cast<int32_t>(*length);
    } else if (const size_t v = FindKeyValue(line, "ACCESS:"); v != std::string_view::npos) {
        const std::string_view value = line.substr(v);
        if (value.empty() || value.size() > ItemDescription::kAccessWidth)
            return Refuse(kIllegalAccess);
        record.access.assign(value);
        // Read-only goes by the first letter alone, so the access "R C" is read-only and a command
        // item at once.
        record.readOnly = value.front() == 'R';
    } else if (line.starts_with(kValueKey)) {
        return Line::Value;
    }
    return Line::Next;
}

CDescriptionParser::Line CDescriptionParser::ReadRange(std::string_view line, size_t valueAt, int number,
                                                       ItemDescription& record)
{
    // Range lines must be numbered 0, 1, 2 and so on; a gap, a repeat or a swapped pair refuses
    // the reply, since the pieces are joined in order of arrival.
    if (number != m_nextRangeLine) {
        m_failed = true;
        Log("RANGE LINE NUMBER ERROR");
        return Line::Refused;
    }
    ++m_nextRangeLine;
    const std::string_view value = line.substr(valueAt);
    // An empty range counts as ending in a blank, so the first piece gets none before it.
    const bool blank = record.range.empty() || record.range.back() == ' ' || record.range.back() == '\t';
    // With "ENUM 0" held and "1 2" arriving this is 6 + 1 + 3 = 10, the length of "ENUM 0 1 2".
    const size_t joined = record.range.size() + (value.empty() || blank ? 0 : 1) + value.size();
    m_rangeGiven = true;
    // The join counts its blanks too, so that the text always fits its field.
    if (joined > ItemDescription::kRangeWidth)
        return Refuse(kIllegalRange);
    // An empty range is a command item's, as the access read so far tells; the least length of
    // any other is that of the whole range, known once the lines are done.
    if (value.empty()) {
        // An empty line after a range that is already long enough adds nothing. Otherwise the
        // access decides, so the ACCESS line has to come before an empty range for a command item
        // to be recognised.
        if (joined >= ItemDescription::kShortestRange)
            return Line::Next;
        if (!IsCommandItem(record.access))
            return Refuse(kIllegalRange);
        record.range = "RANGE 0 0";
        return Line::Next;
    }
    if (!blank)
        record.range += ' ';
    record.range.append(value);
    return Line::Next;
}

// The user is asked only when there is a progress window and the length is 1; in all other cases a
// missing range fails the parse. A yes turns the item into a string of 32 characters.
bool CDescriptionParser::AskForRange(ItemDescription& record)
{
    if (m_progress == nullptr || record.length != 1)
        return false;
    std::string line = "Could not get range for ";
    line += m_name;
    Log(line);
    const int answer =
        IHost::Current().AskMessage(kRangeQuestionCode, 0, {Utf8ToUtf16(m_name), Utf8ToUtf16(record.description)});
    if (answer != kResultYes)
        return false;
    Log("Ignored");
    record.range = "STRING";
    record.length = kStringLength;
    return true;
}

// The rest of the reply after "VALUE:" and its blanks, each line decoded as every read decodes a
// value, cut before the pointer lines; one blank when nothing follows.
void CDescriptionParser::ReadValue(std::string_view value, ItemDescription& record)
{
    value.remove_prefix(std::min(value.find_first_not_of(' '), value.size()));
    if (value.empty()) {
        record.value.assign(1, u' ');
        return;
    }
    // The second cut works on what the first left, so the earlier of the two pointer lines ends
    // the value. The leading line end keeps the same words inside a line from cutting it.
    for (const std::string_view pointer : {"\r\nVALUE PNTR:", "\r\nDBITEM PNTR:"})
        value = value.substr(0, value.find(pointer));
    record.value = CReplyValue::DecodedLines(Utf8ToUtf16(value));
}
