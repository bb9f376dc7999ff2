#pragma once
// A configuration template: the text of a whole settings document whose stretches of lines are
// made conditional by "#if <condition>" and "#end" lines. Lines are byte strings without their
// line ends; what is not a line end passes through to the generated document unchanged.
//
// Generation recognises the two kinds of line only at the very start of a line; the searches
// that feed the dialog's choice lists also after leading blanks.

#include "xrio/ConfigAssignments.h"

#include <string>
#include <string_view>
#include <vector>

using TemplateLines = std::vector<std::string>;

// The open "#if" conditions met while every enclosing one held (only the innermost can be
// false), and the depth of the region being dropped.
class CConfigConditionStack {
public:
    explicit CConfigConditionStack(const CConfigAssignments& assignments) : m_assignments(assignments) {}

    // Handles line `line` (numbered from 1 in the log) when it is an "#if" or "#end" line, and
    // says whether it was one.
    bool HandleLine(std::string_view line, int number);
    // Whether text lines are kept now.
    bool Keeping() const { return m_keeping; }

    void PushCondition(std::string condition);
    void PopCondition();
    bool AllConditionsTrue() const;

private:
    const CConfigAssignments& m_assignments;
    std::vector<std::string> m_conditions;
    int m_skipDepth = 0;
    bool m_keeping = true;
};

// The lines whose conditions hold; the "#if" and "#end" lines themselves are dropped.
TemplateLines ApplyTemplate(const TemplateLines& lines, const CConfigAssignments& assignments);

// The index of the first line, under holding conditions, starting (after blanks) with
// "GROUP:" and `group`; -1 when there is none. `stack` is left as it is after that line.
int FindTemplateGroup(std::string_view group, const TemplateLines& lines, CConfigConditionStack& stack);

// The text after "Range:ENUM " (enum) or "Value:" (value) in the record of parameter `name`,
// searched after the line of group `group` when one is given; empty when not found.
std::string GetTemplateEnum(std::string_view name, std::string_view group, const TemplateLines& lines,
                            const CConfigAssignments& assignments);
std::string GetTemplateValue(std::string_view name, std::string_view group, const TemplateLines& lines,
                             const CConfigAssignments& assignments);

// Rewrites every "Value:" line of parameter `name`'s record to hold `value`, without looking at
// conditions.
void SetTemplateValue(std::string_view name, std::string_view value, TemplateLines& lines);
