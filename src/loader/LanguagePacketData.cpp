/*
 * Copies texts into the fixed character arrays of a language packet and counts what had to be cut
 * or left out. The setters and AddItem go through StoreText, which leaves a zero byte at the end
 * of the field, and the getters read back up to that zero through FieldText.
 */
#include "loader/LanguagePacketData.h"

#include "common/Utf8.h"

#include <algorithm>
#include <cstring>

namespace {

template <std::size_t N>
std::string_view FieldText(const std::array<char, N>& field)
{
    // Bounded by N, so a field without a zero byte is read to its end and no further.
    return {field.data(), ::strnlen(field.data(), N)};
}

// Copies the text into its zero-terminated field; true when it had to be cut.
template <std::size_t N>
bool StoreText(std::array<char, N>& field, uint16_t* length, std::string_view text, bool utf8)
{
    // N - 1 keeps a byte for the terminator: in the 8-byte version field "10.20.30" becomes
    // "10.20.3" and the result is true.
    const std::string_view kept = utf8 ? Utf8Prefix(text, N - 1) : text.substr(0, std::min(text.size(), N - 1));
    field.fill('\0');
    std::copy(kept.begin(), kept.end(), field.begin());
    if (length != nullptr)
        *length = static_cast<uint16_t>(kept.size());
    return kept.size() != text.size();
}

} // namespace

std::string_view LanguagePacketData::LanguageName() const { return FieldText(languageName); }

std::string_view LanguagePacketData::Version() const { return FieldText(version); }

void LanguagePacketData::SetLanguageName(std::string_view utf8) { StoreText(languageName, nullptr, utf8, true); }

void LanguagePacketData::SetVersion(std::string_view utf8) { StoreText(version, nullptr, utf8, true); }

bool LanguagePacketData::AddItem(std::string_view name, std::string_view description, std::string_view label,
                                 std::string_view unit, bool utf8)
{
    if (items.size() >= kMaxItems) {
        ++itemsLeftOut;
        return false;
    }
    ParamTextRecord& item = items.emplace_back();
    // Each cut text adds 1, so one item can raise textsCut by up to four.
    textsCut += StoreText(item.name, &item.nameLength, name, utf8);
    textsCut += StoreText(item.description, &item.descriptionLength, description, utf8);
    textsCut += StoreText(item.label, &item.labelLength, label, utf8);
    textsCut += StoreText(item.unit, &item.unitLength, unit, utf8);
    return true;
}
