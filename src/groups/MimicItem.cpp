/*
 * Gives a placed display character its basic behaviour and runs operations over whole slot arrays,
 * passing over empty slots. A plain character answers hit tests, drawing, matching and storing
 * from its position and code; the array functions go through virtual calls, so derived elements
 * can answer differently. Positions are LCD pixels relative to the parent, and Draw multiplies
 * them by the scale to reach screen pixels. The two free functions count an item's elements and
 * write single ones, which the layout uses to read a picture and store it back.
 */
#include "groups/MimicItem.h"

#include "groups/MimicObject.h"

#include "model/Parameter.h"

#include <algorithm>

void StoreMimicElement(CParameter& parameter, int i, int value, bool byte)
{
    const int32_t old = parameter.GetValueInt(i);
    if (byte ? (old & 0xFF) == (value & 0xFF) : old == value)
        return;
    // A position goes out as an unsigned byte: -6 is stored as 250, which MimicPosition turns back
    // into -6.
    parameter.SetValueInt(i, byte ? (value & 0xFF) : value);
    parameter.SetWriteFlags(kWriteChanged);
    parameter.ClearReadFlags(kReadSynchronised);
}

int MimicValueLines(const CParameter& parameter)
{
    const std::u16string& text = parameter.GetValueList().GetText();
    if (text.empty())
        return 0;
    // Breaks separate the elements, so two breaks mean three elements; a break at the very end
    // counts one more, empty element.
    const auto breaks = std::count(text.begin(), text.end(), u'\r');
    return static_cast<int>(std::min<std::ptrdiff_t>(breaks + 1, CTextLines::kMaxLines));
}

platform::Rect CMimicItem::GetCellRect(int scale) const
{
    return {0, 0, kCellWidth * scale, kCellHeight * scale};
}

bool CMimicItem::Matches(const CMimicItem& candidate) const
{
    // The position is not compared; MatchParts checks it separately.
    return !candidate.IsObject() && candidate.code == code;
}

CMimicItem* CMimicItem::HitTestDeep(platform::Point p, const CDisplayCharSet& charSet)
{
    return HitTest(p, charSet) ? this : nullptr;
}

void CMimicItem::StoreGlyphs(std::vector<MimicTriple>& out, int dx, int dy) const
{
    if (code != 0)
        out.push_back({dx + x, dy + y, code});
}

GlyphBounds CMimicItem::GetGlyphBounds(const CDisplayCharSet& charSet) const
{
    return charSet.GetGlyphBounds(code);
}

void CMimicItem::CopyTo(CMimicItem& other) const
{
    // `required` is not carried over here, whereas CreateInstance copies it.
    other.x = x;
    other.y = y;
    other.code = code;
}

std::unique_ptr<CMimicItem> CMimicItem::CreateInstance(std::deque<int>& /*numbers*/) const
{
    auto copy = std::make_unique<CMimicItem>(x, y, code);
    copy->required = required;
    return copy;
}

bool CMimicItem::HitTest(platform::Point p, const CDisplayCharSet& charSet) const
{
    const int lx = p.x - x;
    const int ly = p.y - y;
    if (lx < 0 || lx >= kCellWidth || ly < 0 || ly >= kCellHeight)
        return false;
    const GlyphBounds bounds = GetGlyphBounds(charSet);
    // The bounds are inclusive, so blank cell columns beside a narrow glyph do not hit.
    return lx >= bounds.firstColumn && lx <= bounds.lastColumn && ly >= bounds.topRow && ly <= bounds.bottomRow;
}

void CMimicItem::Draw(platform::CCanvas& canvas, const CDisplayCharSet& charSet, platform::Point origin,
                      int scale) const
{
    if (code != 0)
        charSet.DrawGlyph(canvas, origin.x + x * scale, origin.y + y * scale, code, scale);
}

void CMimicItem::CollectNumbersOfAll(const MimicSlots& slots, std::vector<int>& numbers)
{
    for (const auto& element : slots) {
        if (element)
            element->CollectNumbers(numbers);
    }
}

CMimicItem* CMimicItem::FindAt(const MimicSlots& slots, platform::Point p, const CDisplayCharSet& charSet)
{
    for (const auto& element : slots) {
        if (element && element->HitTest(p, charSet))
            return element.get();
    }
    return nullptr;
}

CMimicItem* CMimicItem::MatchParts(const MimicSlots& slots, const CMimicItem& pattern, platform::Point position,
                                   const std::vector<const CMimicItem*>& taken)
{
    for (const auto& element : slots) {
        // An element with parts has already been merged, so it is not given away as a part of
        // another symbol.
        if (!element || element->HasParts() || element->x != position.x || element->y != position.y)
            continue;
        // Without this, two equal parts of a symbol at one position could claim the same element.
        if (std::find(taken.begin(), taken.end(), element.get()) != taken.end())
            continue;
        if (pattern.Matches(*element))
            return element.get();
    }
    return nullptr;
}

void CMimicItem::ApplyStatesByNumber(MimicSlots& slots, const std::vector<int>& values)
{
    // With values {0, 3} object 1 is left alone and object 2 gets SetCode(3). The first element
    // that finds the number ends the search.
    for (std::size_t line = 0; line < values.size(); ++line) {
        if (values[line] <= 0)
            continue;
        for (const auto& element : slots) {
            if (!element)
                continue;
            if (CMimicObject* object = element->FindByNumber(static_cast<int>(line) + 1)) {
                object->SetCode(values[line]);
                break;
            }
        }
    }
}

void CMimicItem::ApplyStatesInOrder(MimicSlots& slots, const std::vector<int>& values)
{
    // Empty slots use up their line: with slots {A, none, C} and values {1, 2, 3}, C gets 3. Zeros
    // are passed on here, unlike in ApplyStatesByNumber.
    const std::size_t count = std::min(values.size(), slots.size());
    for (std::size_t n = 0; n < count; ++n) {
        if (slots[n])
            slots[n]->SetCode(values[n]);
    }
}

void CMimicItem::DrawAll(const MimicSlots& slots, platform::CCanvas& canvas, const CDisplayCharSet& charSet,
                         platform::Point origin, int scale)
{
    for (const auto& element : slots) {
        if (element)
            element->Draw(canvas, charSet, origin, scale);
    }
}
