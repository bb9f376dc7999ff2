#pragma once
// The texts of a language packet before its image is built: the language, its version and one
// entry per item, at most kMaxItems. Texts are kept cut to their fields, never mid-character.

#include "model/ParamTextRecord.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

struct LanguagePacketData {
    static constexpr std::size_t kMaxItems = 7000;
    static constexpr uint32_t kDefaultFlashAddress = 0x1A0000;

    std::array<char, 64> languageName{};
    std::array<char, 8> version{};
    std::vector<ParamTextRecord> items;
    uint32_t flashAddress = 0;
    // What did not fit: lines beyond kMaxItems, and texts cut to their field.
    std::size_t itemsLeftOut = 0;
    std::size_t textsCut = 0;

    void Clear() { *this = LanguagePacketData{}; }
    std::size_t Count() const { return items.size(); }
    std::string_view LanguageName() const;
    std::string_view Version() const;
    void SetLanguageName(std::string_view utf8);
    void SetVersion(std::string_view utf8);
    // Appends an entry unless kMaxItems are there already (then it is counted as left out).
    // `utf8` cuts the texts at character boundaries, else at bytes.
    bool AddItem(std::string_view name, std::string_view description, std::string_view label,
                 std::string_view unit, bool utf8);
};
