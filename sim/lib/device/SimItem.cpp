/*
 * Answers questions about an item from its access words and its format text. The first word of the
 * format text decides the type, and with it the element count and the values Accepts takes. All
 * results are worked out afresh on each call, so the public fields can be changed at any time.
 */
#include "device/SimItem.h"

#include "device/EnumChoices.h"

#include <algorithm>
#include <charconv>
#include <sstream>
#include <optional>
#include <string_view>

namespace sim {

std::string CSimItem::TypeKeyword() const
{
    if (!range.has_value())
        return {};
    std::string word = range->substr(0, range->find(' '));
    // Only a to z are raised, independent of the locale. A format text without a blank is a
    // keyword as a whole.
    std::transform(word.begin(), word.end(), word.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
    return word;
}

bool CSimItem::IsString() const
{
    const std::string word = TypeKeyword();
    return word == "STRING" || word == "MERKKIJONO"; // the Finnish firmware's keyword
}

int CSimItem::ElementCount() const
{
    return IsString() ? 1 : length;
}

namespace {

bool HasAccessWord(const std::string& access, std::initializer_list<std::string_view> wanted)
{
    std::istringstream words(access);
    std::string word;
    while (words >> word) {
        // Compares whole words, case included: "R OpW" grants OpW, but a word that merely contains
        // "C" is no command.
        if (std::find(wanted.begin(), wanted.end(), word) != wanted.end())
            return true;
    }
    return false;
}

// A whole decimal number, blanks around it allowed.
std::optional<double> Number(std::string_view text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return std::nullopt;
    text = text.substr(first, text.find_last_not_of(' ') - first + 1);
    // from_chars takes no leading plus sign, so it is removed first.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must use up the text: "12x" parses as 12 but stops early and is refused.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace

bool CSimItem::IsWritable() const
{
    return HasAccessWord(access, {"W", "OpW", "CoW", "CaW", "C", "OpC", "CoC"});
}

bool CSimItem::IsCommand() const
{
    return HasAccessWord(access, {"C", "OpC", "CoC"});
}

std::vector<std::string> CSimItem::Choices() const
{
    return EnumChoices(range.value_or(""));
}

bool CSimItem::Accepts(const std::string& value) const
{
    // Comes first, so a command takes any value even if its format text names limits or choices.
    if (IsCommand())
        return true;
    const std::string type = TypeKeyword();
    if (type == "ENUM") {
        const std::vector<std::string> choices = Choices();
        return std::find(choices.begin(), choices.end(), value) != choices.end();
    }
    if (type == "RANGE") {
        // The range holds a value here, since TypeKeyword returns an empty word without one.
        std::istringstream words(*range);
        std::string keyword, low, high;
        words >> keyword >> low >> high;
        const auto lowest = Number(low);
        const auto highest = Number(high);
        const auto number = Number(value);
        if (!lowest || !highest)
            return true; // a format the relay does not check
        // Both limits are included: "RANGE 0 255" takes "255" and " +7 ", but refuses "256", "-1"
        // and text that is no number.
        return number && *number >= *lowest && *number <= *highest;
    }
    return true;
}

} // namespace sim
