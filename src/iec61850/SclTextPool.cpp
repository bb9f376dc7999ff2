#include "iec61850/SclTextPool.h"

#include "common/Utf8.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

bool SameAscii(SclText recent, std::string_view ascii)
{
    const std::u16string_view kept = recent;
    if (kept.size() != ascii.size())
        return false;
    for (std::size_t i = 0; i < ascii.size(); ++i) {
        if (kept[i] != static_cast<char16_t>(ascii[i]))
            return false;
    }
    return true;
}

} // namespace

SclText CSclTextPool::Add(std::string_view utf8)
{
    if (utf8.empty())
        return {};
    // FNV-1a over the bytes, and whether any of them is past ASCII.
    uint32_t hash = 2166136261u;
    unsigned char high = 0;
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        high |= byte;
        hash = (hash ^ byte) * 16777619u;
    }
    if (high >= 0x80)
        return Add(std::u16string_view(Utf8ToUtf16(utf8)));
    SclText& recent = m_recent[hash % kRecentSlots];
    if (SameAscii(recent, utf8))
        return recent;
    char16_t* const text = Reserve(utf8.size());
    std::copy(utf8.begin(), utf8.end(), text);
    recent = SclText(text);
    return recent;
}

void CSclTextPool::Clear()
{
    m_chunks.clear();
    m_free = nullptr;
    m_freeChars = 0;
    m_recent.fill({});
}

// In the chunk being filled, or in a new one; a long text gets one of its own, and the chunk
// being filled stays the one to fill. The length goes into the two characters before the text.
char16_t* CSclTextPool::Reserve(std::size_t size)
{
    const std::size_t needed = size + kLengthChars;
    char16_t* at = nullptr;
    if (needed > kChunkChars / 4) {
        at = m_chunks.emplace_back(std::make_unique_for_overwrite<char16_t[]>(needed)).get();
    } else {
        if (needed > m_freeChars) {
            m_free = m_chunks.emplace_back(std::make_unique_for_overwrite<char16_t[]>(kChunkChars)).get();
            m_freeChars = kChunkChars;
        }
        at = m_free;
        m_free += needed;
        m_freeChars -= needed;
    }
    const auto length = static_cast<uint32_t>(size);  // a value is far shorter than a file may be
    std::memcpy(at, &length, sizeof length);
    return at + kLengthChars;
}

SclText CSclTextPool::Add(std::u16string_view text)
{
    if (text.empty())
        return {};
    char16_t* const kept = Reserve(text.size());
    std::copy(text.begin(), text.end(), kept);
    return SclText(kept);
}
