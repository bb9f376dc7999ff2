#pragma once
// The choices of the Create configuration dialog as assignments key=value, and the condition
// language of the templates evaluated against them. A condition is terms separated by single
// blanks (any one may hold), a term is factors joined by '_' (all must hold), and a factor K=V
// holds unless K is assigned something else; a bare word W holds only while W is unassigned.

#include <string>
#include <string_view>
#include <vector>

class CConfigAssignments {
public:
    // The text before the first '=' (the whole text without one), and the text between the
    // first '=' and any second one.
    static std::string_view KeyOf(std::string_view text);
    static std::string_view ValueOf(std::string_view text);

    // Replaces the assignment of the text's key, appending the text at the end; a text with an
    // empty value changes nothing.
    void SetAssignment(std::string_view text);
    void RemoveAssignment(std::string_view key);
    void Clear() { m_items.clear(); }
    const std::vector<std::string>& Items() const { return m_items; }

    bool EvalCondition(std::string_view condition) const;
    bool EvalConditionTerm(std::string_view term) const;
    bool EvalConditionFactor(std::string_view factor) const;

private:
    std::vector<std::string> m_items;
};
