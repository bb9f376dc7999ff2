#pragma once
// One line of the IEC-103 mapping: "n: F=fun I=inf T=D E=GEC D=list/code" for a digital point,
// "n: F=fun I=inf T=A ASDU=3.1 D=list/code[,code...]" for an analog one (code 255: no measurand
// in that slot). The ASDU table says how many measurands each analog type carries.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct Iec103MappingLine {
    static constexpr int kNoMeasurand = 255;
    static constexpr int kMaxMeasurands = 9;

    int number = 0;
    int fun = 0;
    int inf = 0;
    char type = 0;           // 'D' or 'A'
    std::string flags;       // digital: three characters, G/E/C or '-'
    std::string asdu;        // analog: "3.1", "3.2", "3.3", "3.4", "4" or "9"
    int list = -1;           // the signal list after "D=", -1 when missing
    std::vector<int> codes;  // digital: one; analog: one per measurand slot given

    bool IsDigital() const { return type == 'D'; }
    bool IsAnalog() const { return type == 'A'; }

    // The fields of a line holding ": F=", " I=" and " T="; none otherwise. Missing later
    // fields are left at their defaults.
    static std::optional<Iec103MappingLine> Parse(std::string_view line);
    // The number of measurands of an ASDU text; 0 for an unknown one.
    static int MeasurandCount(std::string_view asdu);
    // The ASDU texts in the order the analog dialog lists them.
    static const std::vector<std::string_view>& AsduTexts();
    // The line's text after its number and ": ", so that it can be renumbered.
    static std::string_view AfterNumber(std::string_view line);
    // The leading number of a line, 0 when it has none.
    static int LeadingNumber(std::string_view line);
};

class CTextLines;

// Edits of the mapping that keep the line numbers running: the lines after the one removed or
// inserted are rewritten as "%03d: " and the rest of the line, one lower or one higher.
namespace Iec103MappingEdit {
void RemoveLine(CTextLines& lines, int index);
void InsertLine(CTextLines& lines, int index, std::string_view line);
// The item dialogs' Remove: line `index` goes only when the line before it is of the same
// `type`; false, changing nothing, otherwise (line 0 included).
bool RemoveAfterSameType(CTextLines& lines, int index, char type);
// A FUN or INF edit's text as a number, as the C library reads it.
int EditNumber(std::u16string_view text);
} // namespace Iec103MappingEdit
