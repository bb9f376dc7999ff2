#pragma once
// Reads a relay's answer to "? <name>" into an ItemDescription: keyword lines (RANGE, numbered
// RANGE lines joined with blanks, DESCRIPTION, UNIT, LABEL, LENGTH, ACCESS) in any order and then,
// from the line beginning "VALUE:", the current value with all its lines. A reply that breaks a
// rule of the format is refused with its error logged; an item without a range may be taken as a
// string when the user agrees.

#include "comm/ItemDescription.h"

#include <cstddef>
#include <string_view>

class CProgressLogDlg;
struct Twin;

class CDescriptionParser {
public:
    CDescriptionParser(std::string_view name, CProgressLogDlg* progress) : m_name(name), m_progress(progress) {}

    // The reply into `record` (cleared first); false when it is no usable description.
    bool Parse(std::string_view reply, ItemDescription& record);
    // The reply broke a rule of the format (as against one the user declined or an empty length).
    bool Failed() const { return m_failed; }

private:
    enum class Line { Next, Value, Refused };

    Line ReadLine(std::string_view line, ItemDescription& record);
    Line ReadRange(std::string_view line, size_t valueAt, int number, ItemDescription& record);
    // No range came: a one-element item may be taken as a string when the user says so.
    bool AskForRange(ItemDescription& record);
    static void ReadValue(std::string_view value, ItemDescription& record);
    Line Refuse(const Twin& text);
    void Log(std::string_view text) const;

    std::string_view m_name;
    CProgressLogDlg* m_progress;
    bool m_failed = false;
    bool m_rangeGiven = false;
    int m_nextRangeLine = 0;
};
