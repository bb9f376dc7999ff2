#pragma once
// One named numeric variable of a script, set by "(set %name=expression)".

#include <cstddef>
#include <string>
#include <string_view>

class CScriptVariable {
public:
    static constexpr size_t kLongestName = 31;

    virtual ~CScriptVariable() = default;

    // Evaluates one of the expression forms into the value; false (value unchanged) when the
    // text is none of them.
    bool EvaluateExpression(std::string_view text);
    bool HasName(std::string_view name) const { return IsUsed() && m_name == name.substr(0, kLongestName); }
    bool IsUsed() const { return !m_name.empty(); }
    // Keeps at most 31 characters.
    void SetName(std::string_view name) { m_name.assign(name.substr(0, kLongestName)); }
    double Value() const { return m_value; }

private:
    std::string m_name;  // empty: the slot is free
    double m_value = 0.0;
};
