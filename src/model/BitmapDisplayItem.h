#pragma once
// The monochrome picture of marker 42: a bitmap of up to 2048 bytes, each byte a column of 8
// pixels with bit 0 on top, given in hexadecimal by a data item ("x" and a digit repeats the byte
// before), optionally after a width item and a height item.

#include "model/ParamDisplayItem.h"

#include <array>
#include <cstdint>

class CBitmapDisplayItem : public CParamDisplayItem {
public:
    static constexpr std::size_t kMaxBytes = 2048;
    static constexpr int kDefaultWidth = 128;
    static constexpr int kDefaultHeight = 64;

    bool Build(const std::vector<std::unique_ptr<CParameter>>& items, int& index) override;
    int Draw(platform::CCanvas& dc, int scrollX, int scrollY, int row, int& width, const platform::Font& font,
             const platform::Pen& pen, const platform::Brush& brush, bool printing) override;
    int GetParamCount() const override { return m_built ? m_covered : 0; }

    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    // Byte c of byte row b (0 outside the picture).
    uint8_t GetByte(int b, int c) const;

private:
    void ReadData(const CParameter& data);

    bool m_built = false;
    int m_width = kDefaultWidth;
    int m_height = kDefaultHeight;
    int m_byteRows = kDefaultHeight / 8;
    int m_covered = 1;
    std::array<uint8_t, kMaxBytes> m_bytes{};
};
