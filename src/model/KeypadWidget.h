#pragma once
// The relay's front-panel keypad of marker 43, drawn on the page: six keys in the large ellipse
// and the information key beside it. A click on a key writes the key's code into the key item
// and asks the communication worker for the silent write of the changed items.

#include "model/ParamDisplayItem.h"

#include <array>

class CKeypadWidget : public CParamDisplayItem {
public:
    static constexpr int kKeyCount = 7;
    // The code each key writes, in the order of the keys: back, left, up, down, enter, right, info.
    static constexpr std::array<int, kKeyCount> kKeyCodes{16, 1, 4, 8, 32, 2, 64};

    bool Build(const std::vector<std::unique_ptr<CParameter>>& items, int& index) override;
    int Draw(platform::CCanvas& dc, int scrollX, int scrollY, int row, int& width, const platform::Font& font,
             const platform::Pen& pen, const platform::Brush& brush, bool printing) override;
    bool OnClick(int x, int y) override;
    int GetParamCount() const override { return m_keyItem != nullptr ? 1 : 0; }
    void ForgetItems(const std::vector<const CParameter*>& items) override;

    CParameter* GetKeyItem() const { return m_keyItem; }
    // Where key k was drawn last, in page coordinates.
    const platform::Rect& GetKeyRect(int k) const { return m_keys.at(static_cast<std::size_t>(k)); }

private:
    void DrawKey(platform::CCanvas& dc, int key) const;

    CParameter* m_keyItem = nullptr;
    std::array<platform::Rect, kKeyCount> m_keys{};
};
