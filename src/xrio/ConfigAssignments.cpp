/*
 * Keeps a list of assignments with at most one item per key and evaluates template conditions
 * against it. Conditions, terms and factors are split by one helper that stops at the first
 * segment to settle the result.
 */
#include "xrio/ConfigAssignments.h"

#include <algorithm>

namespace {

// Calls `f` with each segment of `text` between `separator`s, empty segments included, until one
// returns `stopOn`; returns whether one did.
template <class F>
bool AnySegment(std::string_view text, char separator, bool stopOn, F&& f)
{
    for (;;) {
        const size_t end = text.find(separator);
        if (f(text.substr(0, end)) == stopOn)
            return true;
        if (end == std::string_view::npos)
            return false;
        text.remove_prefix(end + 1);
    }
}

} // namespace

std::string_view CConfigAssignments::KeyOf(std::string_view text)
{
    return text.substr(0, text.find('='));
}

std::string_view CConfigAssignments::ValueOf(std::string_view text)
{
    const size_t equals = text.find('=');
    if (equals == std::string_view::npos)
        return {};
    const std::string_view rest = text.substr(equals + 1);
    return rest.substr(0, rest.find('='));
}

void CConfigAssignments::SetAssignment(std::string_view text)
{
    // Keeps every stored item in the form key=value with a value, so a bare word can't equal an
    // item in EvalConditionFactor.
    if (ValueOf(text).empty())
        return;
    RemoveAssignment(KeyOf(text));
    m_items.emplace_back(text);
}

void CConfigAssignments::RemoveAssignment(std::string_view key)
{
    const auto it = std::find_if(m_items.begin(), m_items.end(),
                                 [key](const std::string& item) { return KeyOf(item) == key; });
    if (it != m_items.end())
        m_items.erase(it);
}

bool CConfigAssignments::EvalCondition(std::string_view condition) const
{
    return AnySegment(condition, ' ', true, [this](std::string_view term) { return EvalConditionTerm(term); });
}

// Stops at the first factor that fails. With A=1 and B=3 assigned, "A=1_B=2 C=3" fails its first
// term at B=2, yet holds through the second because C is unassigned.
bool CConfigAssignments::EvalConditionTerm(std::string_view term) const
{
    return !AnySegment(term, '_', false, [this](std::string_view factor) { return EvalConditionFactor(factor); });
}

bool CConfigAssignments::EvalConditionFactor(std::string_view factor) const
{
    const std::string_view key = KeyOf(factor);
    for (const std::string& item : m_items)
        if (KeyOf(item) == key)
            return item == factor;
    return true;
}
