#pragma once
// A text of the SCL import's text pool (CSclTextPool): one pointer, to characters that the pool
// keeps right after their length, so that the records an SCL file has by the ten thousand stay
// small. Valid as long as the pool's texts.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

class SclText {
public:
    SclText() = default;
    // `text` follows its length, a uint32_t in the two characters before it.
    explicit SclText(const char16_t* text) : m_text(text) {}

    std::u16string_view View() const
    {
        return m_text != nullptr ? std::u16string_view(m_text, Length()) : std::u16string_view();
    }
    operator std::u16string_view() const { return View(); }
    operator std::u16string() const { return std::u16string(View()); }
    bool empty() const { return View().empty(); }

    friend bool operator==(SclText a, SclText b) { return a.View() == b.View(); }
    friend bool operator==(SclText a, std::u16string_view b) { return a.View() == b; }

private:
    std::uint32_t Length() const
    {
        std::uint32_t length = 0;
        std::memcpy(&length, m_text - 2, sizeof length);
        return length;
    }

    const char16_t* m_text = nullptr;
};
