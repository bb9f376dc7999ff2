/*
 * Turns the description a device gave of one item into the choices to offer, the current one among
 * them, the level needed to change it and the restart flag. LoadChoices fills these through static
 * helpers that look only at their arguments, so it has to run again after SetDescription, which
 * replaces the description alone. Invalidate puts the fields back to their starting values.
 */
#include "shell/DeviceSetupOption.h"

#include "common/StringTools.h"
#include "common/Utf8.h"

#include <array>

namespace {

constexpr std::string_view kAutoBoot = "AutoBoot";
// A bare "AutoBoot" has 8 characters and fails this minimum, so some access text has to come
// before it.
constexpr size_t kShortestBootAccess = 9;  // longer than 8 characters

struct AccessRule {
    std::string_view access;
    int level;
};
constexpr std::array<AccessRule, 4> kAccessRules{{
    {"R CaW", CDeviceSetupOption::kLevelCalibration},
    {"R CoW", CDeviceSetupOption::kLevelConfigurator},
    {"R OpW", CDeviceSetupOption::kLevelOperator},
    {"R W", CDeviceSetupOption::kLevelUser},
}};

// The blank-separated or quoted tokens of a text, empty ones left out.
void AddTokens(std::u16string_view text, std::vector<std::u16string>& tokens)
{
    while (!text.empty()) {
        std::u16string token;
        const size_t next = NextTokenW(text, token);
        if (!token.empty())
            tokens.push_back(std::move(token));
        if (next == std::u16string_view::npos)
            break;
        text.remove_prefix(next);
    }
}

// What follows the last line feed counts as a line even when empty: "A\r\nB\r\n" gives "A", "B"
// and "". The views point into the caller's text, which must outlive them.
std::vector<std::u16string_view> Lines(std::u16string_view text)
{
    std::vector<std::u16string_view> lines;
    for (;;) {
        const size_t end = text.find(u'\n');
        std::u16string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == u'\r')
            line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::u16string_view::npos)
            return lines;
        text.remove_prefix(end + 1);
    }
}

} // namespace

void CDeviceSetupOption::Invalidate()
{
    m_description.reset();
    m_choices.clear();
    m_selection = kNoSelection;
    m_initial = kNoSelection;
    m_requiredLevel = kLevelNotWritable;
    m_needsBoot = false;
}

void CDeviceSetupOption::LoadChoices()
{
    if (!m_description)
        return;
    m_choices = ChoicesOf(*m_description);
    const std::u16string current = CurrentValueOf(*m_description);
    // Stays when no choice equals the current value; among duplicates the first match wins.
    m_selection = kNotAmongChoices;
    for (size_t i = 0; i < m_choices.size(); ++i) {
        if (m_choices[i] == current) {
            m_selection = static_cast<int>(i);
            break;
        }
    }
    // Equal indexes keep IsChanged false until SetSelection picks another, even when both are
    // kNotAmongChoices.
    m_initial = m_selection;
    m_needsBoot = NeedsBootOf(m_description->access);
    m_requiredLevel = RequiredLevelOf(m_description->access, m_choices.size());
}

std::vector<std::u16string> CDeviceSetupOption::ChoicesOf(const ItemDescription& description)
{
    std::vector<std::u16string> choices;
    const std::string_view range = description.range;
    for (const std::string_view keyword : {std::string_view("ENUM "), std::string_view("SET ")}) {
        if (range.starts_with(keyword)) {
            AddTokens(Utf8ToUtf16(range.substr(keyword.size())), choices);
            // The keyword settles the source: even if no token follows it, the value's lines are
            // not tried.
            return choices;
        }
    }
    const std::vector<std::u16string_view> lines = Lines(description.value);
    if (lines.size() < 2 || CountUtf8Bytes(description.value) >= kLongestChoiceLines)
        return choices;
    for (size_t i = 1; i < lines.size(); ++i)
        AddTokens(lines[i], choices);
    return choices;
}

std::u16string CDeviceSetupOption::CurrentValueOf(const ItemDescription& description)
{
    const std::u16string_view value = description.value;
    return std::u16string(value.substr(0, value.find(u'\r')));
}

// The access text is compared whole; a trailing "AutoBoot" only marks the restart, so an option
// that needs one keeps the level of its write word.
int CDeviceSetupOption::RequiredLevelOf(std::string_view access, size_t choiceCount)
{
    if (choiceCount < 2)
        return kLevelNotWritable;
    if (NeedsBootOf(access)) {
        // "R CoW AutoBoot" loses its last 8 characters, then the blank, and "R CoW" matches
        // kLevelConfigurator; with the blank left on, no rule would match.
        access.remove_suffix(kAutoBoot.size());
        while (!access.empty() && access.back() == ' ')
            access.remove_suffix(1);
    }
    for (const AccessRule& rule : kAccessRules) {
        if (access == rule.access)
            return rule.level;
    }
    return kLevelNotWritable;
}

bool CDeviceSetupOption::NeedsBootOf(std::string_view access)
{
    return access.size() >= kShortestBootAccess && access.ends_with(kAutoBoot);
}
