#pragma once
// One basic option of the device that the Device Setup dialog offers (language, application,
// protocol, ...): what the device said of the item, the choices that follow from it and which of
// them is the device's current one, the level the user must have opened to change it, and whether
// a change takes effect only after a restart.

#include "comm/ItemDescription.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CDeviceSetupOption {
public:
    // The level indexes of the dialog: what a password opened, and what an option requires.
    enum Level : int {
        kLevelUser = 0,
        kLevelOperator = 1,
        kLevelConfigurator = 2,
        kLevelCalibration = 3,
        kLevelNotWritable = 4,
    };
    static constexpr int kNoSelection = -1;
    static constexpr int kNotAmongChoices = -2;
    // The value lines that may hold the choices must stay below this size.
    static constexpr size_t kLongestChoiceLines = 512;

    // Forgets the description: the option is invalid, has no selection and is not writable.
    void Invalidate();
    void SetDescription(ItemDescription description) { m_description = std::move(description); }
    bool IsValid() const { return m_description.has_value(); }
    const ItemDescription* Description() const { return m_description ? &*m_description : nullptr; }

    // From the description: the choices, the current one among them (kNotAmongChoices when it is
    // none), the level required and the restart flag. Nothing for an invalid option.
    void LoadChoices();

    const std::vector<std::u16string>& Choices() const { return m_choices; }
    int InitialIndex() const { return m_initial; }
    int Selection() const { return m_selection; }
    void SetSelection(int index) { m_selection = index; }
    bool IsChanged() const { return m_selection != m_initial; }
    int RequiredLevel() const { return m_requiredLevel; }
    bool NeedsBoot() const { return m_needsBoot; }

    // The choices of a range text after "ENUM " or "SET ", or else of the value's lines after its
    // first (when there are such lines and they are short enough).
    static std::vector<std::u16string> ChoicesOf(const ItemDescription& description);
    // The value's first line.
    static std::u16string CurrentValueOf(const ItemDescription& description);
    // The level an access text requires, given the number of choices: "R CaW", "R CoW", "R OpW"
    // and "R W", each alone or followed by "AutoBoot"; anything else, and fewer than two choices,
    // is not writable.
    static int RequiredLevelOf(std::string_view access, size_t choiceCount);
    static bool NeedsBootOf(std::string_view access);

private:
    std::optional<ItemDescription> m_description;
    std::vector<std::u16string> m_choices;
    int m_selection = kNoSelection;
    int m_initial = kNoSelection;
    int m_requiredLevel = kLevelNotWritable;
    bool m_needsBoot = false;
};
