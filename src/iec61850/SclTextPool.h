#pragma once
// The texts of the records that the SCL import builds (IEDs, logical devices, datasets and their
// members, control blocks, input references: a large SCD has them by the hundred thousand), held
// by one pool per parse instead of a string each: the records keep SclTexts, and a text that came
// shortly before (the same logical device, class or data name in record after record) is kept
// once.

#include "iec61850/SclText.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

class CSclTextPool {
public:
    CSclTextPool() = default;
    CSclTextPool(const CSclTextPool&) = delete;
    CSclTextPool& operator=(const CSclTextPool&) = delete;

    // The UTF-8 text widened to UTF-16, valid until Clear or the pool's end; empty for an empty
    // text. A text is far shorter than 4 GiB (no file may hold that much).
    SclText Add(std::string_view utf8);
    // A wide text as it is (the configuration's own texts, written into the records it applies).
    SclText Add(std::u16string_view text);
    // Every text given out is invalid from here on.
    void Clear();

private:
    static constexpr std::size_t kChunkChars = std::size_t{1} << 15;
    static constexpr std::size_t kRecentSlots = 4096;
    static constexpr std::size_t kLengthChars = sizeof(uint32_t) / sizeof(char16_t);

    // Room for the length and `size` characters: where the characters go.
    char16_t* Reserve(std::size_t size);

    std::vector<std::unique_ptr<char16_t[]>> m_chunks;
    char16_t* m_free = nullptr;  // the unused end of the last chunk
    std::size_t m_freeChars = 0;
    // The last ASCII text kept under each hash of its bytes.
    std::array<SclText, kRecentSlots> m_recent{};
};
