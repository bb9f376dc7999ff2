// Fuzzes the special groups' readers of the relay's lines: event lines (the code to describe, the
// drawn time, the events log file's line, the bounded event list), the IEC-103 mapping lines with
// their renumbering edits, and the arc-protection unit lines. The input is the lines, one per line
// feed, as UTF-8.

#include "../FuzzSupport.h"

#include "common/TextLines.h"
#include "common/Utf8Check.h"
#include "groups/ArcUnitLine.h"
#include "groups/EventLines.h"
#include "groups/EventList.h"
#include "groups/Iec103MappingLine.h"

#include <QString>

#include <cstdint>
#include <string>
#include <string_view>

namespace {

void CheckEventLine(CEventList& events, std::string_view line)
{
    const std::u16string wide = QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())).toStdU16String();
    EventLines::CodeToDescribe(wide);
    const EventLines::Fields fields = EventLines::SplitFields(wide);
    Check(fields.date.size() + fields.time.size() + fields.code.size() + fields.text.size() <= wide.size());
    EventLines::PadMilliseconds(fields.time);
    const std::string logLine = EventLines::LogFileLine(u"ZOLT 815", u"1234", wide);
    Check(logLine.size() <= EventLines::kLogLineBytes && IsValidUtf8(logLine));
    if (!events.Contains(wide, wide))
        events.Append(wide, wide);
    Check(events.TextSize() <= CEventList::kBufferChars);
}

void CheckMappingLine(CTextLines& mapping, std::string_view line)
{
    if (const auto point = Iec103MappingLine::Parse(line); point && point->IsAnalog())
        Check(Iec103MappingLine::MeasurandCount(point->asdu) <= Iec103MappingLine::kMaxMeasurands);
    Iec103MappingLine::LeadingNumber(line);
    Iec103MappingLine::AfterNumber(line);
    const int count = mapping.CountLines();
    if (count < 64)
        Iec103MappingEdit::InsertLine(mapping, count / 2, line);
    else
        Iec103MappingEdit::RemoveAfterSameType(mapping, static_cast<int>(line.size()) % count, 'D');
    ArcUnitLine::Parse(line);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);
    CEventList events;
    CTextLines mapping;
    while (!input.empty()) {
        const size_t end = std::min(input.find('\n'), input.size());
        const std::string_view line = input.substr(0, end);
        input.remove_prefix(std::min(end + 1, input.size()));
        CheckEventLine(events, line);
        CheckMappingLine(mapping, line);
    }
    events.SetText(events.Text());
    return 0;
}
