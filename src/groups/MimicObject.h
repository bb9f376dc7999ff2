#pragma once
// A mimic object: a switching-device symbol, a glyph-based symbol or a text run. An object with
// a code of its own is a text run or a glyph-based symbol; one without shows the glyph of its
// current state and carries the object number of the object parameter it is stored into. Up to
// 32 parts, owned, at positions relative to the object.

#include "groups/MimicItem.h"

#include <array>

class CMimicObject : public CMimicItem {
public:
    static constexpr int kMaxParts = 32;
    static constexpr int kStates = 4;
    static constexpr std::size_t kMaxLabelBytes = 63;
    static constexpr int kHitLeft = 4;
    static constexpr int kHitRight = 6;
    static constexpr int kHitAbove = 2;
    static constexpr int kHitBelow = 8;

    CMimicObject() = default;

    platform::Rect GetCellRect(int scale) const override;
    void SetKind(int value) override { kind = value; }
    void CollectNumbers(std::vector<int>& numbers) const override;
    bool Matches(const CMimicItem& candidate) const override;
    CMimicItem* GetChild(int index) const override;
    CMimicItem* HitTestDeep(platform::Point p, const CDisplayCharSet& charSet) override;
    void Renumber(std::vector<int>& used, int highest) override;
    void CycleState() override;
    int CountObjectParts() const override;
    bool StoreByNumber(int wanted, CParameter& parameter, int dx, int dy) const override;
    CMimicObject* FindByNumber(int wanted) override;
    void StoreGlyphs(std::vector<MimicTriple>& out, int dx, int dy) const override;
    GlyphBounds GetGlyphBounds(const CDisplayCharSet& charSet) const override;
    void CopyTo(CMimicItem& other) const override;
    std::unique_ptr<CMimicItem> CreateInstance(std::deque<int>& numbers) const override;
    bool HitTest(platform::Point p, const CDisplayCharSet& charSet) const override;
    std::string GetLabel() const override { return label; }
    void SetButtonRect(const platform::Rect& rect) override { button = rect; }
    bool IsShown() const override { return kind != 0; }
    bool HitButton(platform::Point p) override;
    void Draw(platform::CCanvas& canvas, const CDisplayCharSet& charSet, platform::Point origin,
              int scale) const override;
    void SetCode(int value) override;
    bool IsObject() const override { return true; }
    bool HasParts() const override { return !parts.empty(); }

    // Position, code, kind, state glyphs and copies of the parts into a new instance.
    virtual std::unique_ptr<CMimicObject> CopyInto() const;
    // Writes kind, x + dx, y + dy and the four state glyphs into elements 0 to 6.
    void StoreToParameter(CParameter& parameter, int dx, int dy) const;
    void SetLabel(std::string text);
    // An object part: no code of its own.
    bool IsObjectPart() const { return code == 0; }
    // The glyph it shows: its own code, else that of its current state.
    int ShownCode() const;
    void AddPart(std::unique_ptr<CMimicItem> part);

    int kind = 0;
    int number = 0;
    std::array<int, kStates> states{};
    int state = 0;
    std::vector<std::unique_ptr<CMimicItem>> parts;
    CParameter* parameter = nullptr;
    std::string label;
    platform::Rect button;

protected:
    // The fields of an object into `copy`, parts left out.
    void CopyFieldsInto(CMimicObject& copy) const;
};
