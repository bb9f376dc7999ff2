/*
 * Turns a conditional template into a settings document and looks up single parameters in it. The
 * reading scans feed their lines in order to CConfigConditionStack::HandleLine, which consumes
 * "#if" and "#end" lines, then ask Keeping whether a text line counts. A lookup in a group uses
 * one stack for the group line and the lines after it, so it sees what the current assignments
 * keep. SetTemplateValue stands apart: it rewrites lines in place and ignores conditions.
 */
#include "xrio/ConfigTemplate.h"

#include <QtGlobal>


namespace {

constexpr std::string_view kIf = "#if";
constexpr std::string_view kEnd = "#end";
constexpr std::string_view kGroup = "GROUP:";
constexpr std::string_view kParameter = "PARAMETER";
constexpr std::string_view kParameterColon = "PARAMETER:";
constexpr std::string_view kEnumPrefix = "Range:ENUM ";
constexpr std::string_view kValuePrefix = "Value:";

std::string_view TrimBlanks(std::string_view text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

std::string_view TrimLeadingBlanks(std::string_view text)
{
    const size_t first = text.find_first_not_of(" \t");
    return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

// A prefix test in two steps, so no joined string is built. The name may go on in the line: "Port"
// also accepts "PARAMETER:Port1".
bool StartsWithBoth(std::string_view line, std::string_view head, std::string_view name)
{
    return line.starts_with(head) && line.substr(head.size()).starts_with(name);
}

std::string Search(std::string_view name, std::string_view group, const TemplateLines& lines,
                   const CConfigAssignments& assignments, std::string_view resultPrefix)
{
    CConfigConditionStack stack(assignments);
    size_t start = 0;
    if (!group.empty()) {
        const int found = FindTemplateGroup(group, lines, stack);
        if (found < 0)
            return {};
        // The stack still holds the conditions open at the group line, so the scan must go on from
        // the very next line; going over earlier lines again would push their conditions twice.
        start = static_cast<size_t>(found) + 1;
    }
    bool inRecord = false;
    for (size_t i = start; i < lines.size(); ++i) {
        const std::string_view line = TrimLeadingBlanks(lines[i]);
        if (stack.HandleLine(line, static_cast<int>(i) + 1) || !stack.Keeping())
            continue;
        if (!inRecord) {
            inRecord = StartsWithBoth(line, kParameterColon, name);
        } else if (line.starts_with(resultPrefix)) {
            // Only leading blanks were trimmed, so blanks at the end stay in the result.
            return std::string(line.substr(resultPrefix.size()));
        } else if (line.starts_with(kParameter)) {
            // The next record begins, so this one has no such line; a later record of the same
            // name is not tried.
            return {};
        }
    }
    return {};
}

} // namespace

bool CConfigConditionStack::HandleLine(std::string_view line, int number)
{
    if (line.starts_with(kIf)) {
        // Inside a dropped region a nested "#if" is counted but neither evaluated nor pushed. For
        // a false "#if" around another one the depth goes 1, 2; the inner "#end" brings it to 1
        // and the outer to 0, where the one pushed condition is popped.
        if (m_skipDepth == 0) {
            PushCondition(std::string(TrimBlanks(line.substr(kIf.size()))));
            m_keeping = AllConditionsTrue();
        }
        if (!m_keeping)
            ++m_skipDepth;
        return true;
    }
    if (line.starts_with(kEnd)) {
        if (m_skipDepth > 0)
            --m_skipDepth;
        if (m_skipDepth == 0) {
            // An "#end" with no "#if" open is a mistake of the template: it closes nothing.
            if (m_conditions.empty())
                qWarning("Configuration template line %d: \"#end\" without \"#if\" ignored", number);
            else
                PopCondition();
            m_keeping = AllConditionsTrue();
        }
        return true;
    }
    return false;
}

void CConfigConditionStack::PushCondition(std::string condition)
{
    m_conditions.push_back(std::move(condition));
}

void CConfigConditionStack::PopCondition()
{
    if (!m_conditions.empty())
        m_conditions.pop_back();
}

bool CConfigConditionStack::AllConditionsTrue() const
{
    // With no condition open the result is true, so text outside any "#if" is kept.
    for (const std::string& condition : m_conditions)
        if (!m_assignments.EvalCondition(condition))
            return false;
    return true;
}

TemplateLines ApplyTemplate(const TemplateLines& lines, const CConfigAssignments& assignments)
{
    TemplateLines output;
    CConfigConditionStack stack(assignments);
    for (size_t i = 0; i < lines.size(); ++i)
        if (!stack.HandleLine(lines[i], static_cast<int>(i) + 1) && stack.Keeping())
            output.push_back(lines[i]);
    return output;
}

int FindTemplateGroup(std::string_view group, const TemplateLines& lines, CConfigConditionStack& stack)
{
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = TrimLeadingBlanks(lines[i]);
        if (stack.HandleLine(line, static_cast<int>(i) + 1) || !stack.Keeping())
            continue;
        if (StartsWithBoth(line, kGroup, group))
            return static_cast<int>(i);
    }
    return -1;
}

std::string GetTemplateEnum(std::string_view name, std::string_view group, const TemplateLines& lines,
                            const CConfigAssignments& assignments)
{
    return Search(name, group, lines, assignments, kEnumPrefix);
}

std::string GetTemplateValue(std::string_view name, std::string_view group, const TemplateLines& lines,
                             const CConfigAssignments& assignments)
{
    return Search(name, group, lines, assignments, kValuePrefix);
}

void SetTemplateValue(std::string_view name, std::string_view value, TemplateLines& lines)
{
    const std::string start = std::string(kParameterColon) + std::string(name);
    bool inRecord = false;
    for (std::string& line : lines) {
        // This test must come before the one for the bare PARAMETER, which the same line also
        // meets and which would end the record.
        if (line.find(start) != std::string::npos) {
            inRecord = true;
        } else if (line.find(kParameter) != std::string::npos) {
            inRecord = false;
        } else if (inRecord) {
            // What stands before the value survives: with the value "B", "  Value:A" becomes "
            // Value:B".
            const size_t at = line.find(kValuePrefix);
            if (at != std::string::npos)
                line = line.substr(0, at + kValuePrefix.size()) + std::string(value);
        }
    }
}
