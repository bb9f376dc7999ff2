/*
 * Implements a display element that is a tree: it may show a glyph of its own and owns parts,
 * which can be further objects. Drawing, hit testing, numbering, copying and storing walk the tree
 * recursively, and each part's position is relative to its parent, so the walks add or subtract
 * the parent's origin on the way down. The glyph shown is the fixed code when that is nonzero,
 * otherwise the entry of the states array picked by the current state. Object numbers belong only
 * to nodes that IsObjectPart accepts.
 */
#include "groups/MimicObject.h"

#include "model/Parameter.h"

#include <algorithm>

namespace {

// An empty rectangle is ignored and not merged. Otherwise (0, 0, 0, 0) joined with (10, 2, 16, 10)
// would stretch the result to the origin.
platform::Rect Union(const platform::Rect& a, const platform::Rect& b)
{
    if (a.IsEmpty())
        return b;
    if (b.IsEmpty())
        return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

} // namespace

// The result is relative to this object's own origin, so callers add its x and y. At scale 4 a
// part at x = 6 is shifted by 24.
platform::Rect CMimicObject::GetCellRect(int scale) const
{
    platform::Rect cell = CMimicItem::GetCellRect(scale);
    for (const auto& part : parts)
        cell = Union(cell, part->GetCellRect(scale).Offset(part->x * scale, part->y * scale));
    return cell;
}

void CMimicObject::CollectNumbers(std::vector<int>& numbers) const
{
    if (IsObjectPart() && number != 0)
        numbers.push_back(number);
    for (const auto& part : parts)
        part->CollectNumbers(numbers);
}

bool CMimicObject::Matches(const CMimicItem& candidate) const
{
    if (!candidate.IsObject())
        return false;
    const auto& object = static_cast<const CMimicObject&>(candidate);
    // If either side has a fixed code, the codes alone decide, so code 65 never matches code 0
    // even when the states agree. Position, number and kind are not compared.
    if (code != 0 || object.code != 0)
        return object.code == code;
    return object.states == states;
}

CMimicItem* CMimicObject::GetChild(int index) const
{
    return index >= 0 && index < static_cast<int>(parts.size()) ? parts[static_cast<std::size_t>(index)].get() : nullptr;
}

CMimicItem* CMimicObject::HitTestDeep(platform::Point p, const CDisplayCharSet& charSet)
{
    // The object's own box is tested before its parts and includes its limits on both sides, so a
    // parent wins over a part lying inside that box.
    if (p.x >= x - kHitLeft && p.x <= x + kHitRight && p.y >= y - kHitAbove && p.y <= y + kHitBelow)
        return this;
    const platform::Point local{p.x - x, p.y - y};
    for (const auto& part : parts) {
        if (CMimicItem* hit = part->HitTestDeep(local, charSet))
            return hit;
    }
    return nullptr;
}

// Takes the next free number above the current one and wraps round to 1. With 1, 2 and 5 in use
// and a highest number of 5, object 2 becomes 3 and object 5 also becomes 3.
void CMimicObject::Renumber(std::vector<int>& used, int highest)
{
    if (IsObjectPart()) {
        const auto isFree = [&used](int n) { return std::find(used.begin(), used.end(), n) == used.end(); };
        int next = 0;
        for (int n = number + 1; n <= highest && next == 0; ++n) {
            if (isFree(n))
                next = n;
        }
        for (int n = 1; n <= highest && next == 0; ++n) {
            if (isFree(n))
                next = n;
        }
        // If no number is free the old one stays. A new number is added to the list at once so
        // that the parts handled next can't take it too.
        if (next != 0) {
            number = next;
            used.push_back(next);
        }
    }
    for (const auto& part : parts)
        part->Renumber(used, highest);
}

// Steps 0, 1, 2 and back to 0. Every part advances from its own state, so parts that differ keep
// differing.
void CMimicObject::CycleState()
{
    state = state >= 2 ? 0 : state + 1;
    for (const auto& part : parts)
        part->CycleState();
}

int CMimicObject::CountObjectParts() const
{
    int count = IsObjectPart() ? 1 : 0;
    for (const auto& part : parts)
        count += part->CountObjectParts();
    return count;
}

bool CMimicObject::StoreByNumber(int wanted, CParameter& target, int dx, int dy) const
{
    if (IsObjectPart() && number == wanted) {
        // StoreToParameter adds this object's own x and y, so only the parents' offset is passed.
        // A part at (3, 2) inside a parent at (10, 4) is stored as (13, 6).
        StoreToParameter(target, dx, dy);
        return true;
    }
    return std::any_of(parts.begin(), parts.end(),
                       [&](const auto& part) { return part->StoreByNumber(wanted, target, dx + x, dy + y); });
}

CMimicObject* CMimicObject::FindByNumber(int wanted)
{
    if (IsObjectPart() && number == wanted)
        return this;
    for (const auto& part : parts) {
        if (CMimicObject* found = part->FindByNumber(wanted))
            return found;
    }
    return nullptr;
}

void CMimicObject::StoreGlyphs(std::vector<MimicTriple>& out, int dx, int dy) const
{
    // A hidden object leaves out its whole subtree, not only its own glyph.
    if (!IsShown())
        return;
    CMimicItem::StoreGlyphs(out, dx, dy);
    for (const auto& part : parts)
        part->StoreGlyphs(out, dx + x, dy + y);
}

GlyphBounds CMimicObject::GetGlyphBounds(const CDisplayCharSet& charSet) const
{
    // Without parts the bounds are those of the object's own glyph; with parts only theirs count,
    // moved by each part's position.
    if (parts.empty())
        return charSet.GetGlyphBounds(ShownCode());
    GlyphBounds all{};
    bool any = false;
    for (const auto& part : parts) {
        GlyphBounds b = part->GetGlyphBounds(charSet);
        b = {b.firstColumn + part->x, b.topRow + part->y, b.lastColumn + part->x, b.bottomRow + part->y};
        // The first part's bounds are taken as they are, because merging with the zeroed start
        // value would pull the box to column and row 0.
        all = any ? GlyphBounds{std::min(all.firstColumn, b.firstColumn), std::min(all.topRow, b.topRow),
                                std::max(all.lastColumn, b.lastColumn), std::max(all.bottomRow, b.bottomRow)}
                  : b;
        any = true;
    }
    return all;
}

void CMimicObject::CopyTo(CMimicItem& other) const
{
    CMimicItem::CopyTo(other);
}

// The parts are left to the caller. The parameter pointer is copied, so both objects refer to the
// same parameter.
void CMimicObject::CopyFieldsInto(CMimicObject& copy) const
{
    CMimicItem::CopyTo(copy);
    copy.required = required;
    copy.kind = kind;
    copy.number = number;
    copy.states = states;
    copy.state = state;
    copy.parameter = parameter;
    copy.label = label;
}

// Makes a deep copy that keeps the object numbers, whereas CreateInstance hands out new ones.
std::unique_ptr<CMimicObject> CMimicObject::CopyInto() const
{
    auto copy = std::make_unique<CMimicObject>();
    CopyFieldsInto(*copy);
    std::deque<int> noNumbers;
    for (const auto& part : parts) {
        if (part->IsObject())
            copy->parts.push_back(static_cast<const CMimicObject&>(*part).CopyInto());
        else
            copy->parts.push_back(part->CreateInstance(noNumbers));
    }
    return copy;
}

// Numbers are taken in tree order, parent before parts: with 2 and 4 in the queue, two object
// parts get 2 and 4. With only one number the result is null, and the number already taken does
// not return to the queue.
std::unique_ptr<CMimicItem> CMimicObject::CreateInstance(std::deque<int>& numbers) const
{
    auto copy = std::make_unique<CMimicObject>();
    CopyFieldsInto(*copy);
    if (IsObjectPart()) {
        if (numbers.empty())
            return nullptr;
        copy->number = numbers.front();
        numbers.pop_front();
    }
    for (const auto& part : parts) {
        std::unique_ptr<CMimicItem> instance = part->CreateInstance(numbers);
        if (!instance)
            return nullptr;
        copy->parts.push_back(std::move(instance));
    }
    return copy;
}

bool CMimicObject::HitTest(platform::Point p, const CDisplayCharSet& charSet) const
{
    const int lx = p.x - x;
    const int ly = p.y - y;
    // The object's own cell counts only while it shows a glyph; its parts can be hit either way.
    if (ShownCode() != 0 && lx >= 0 && lx < kCellWidth && ly >= 0 && ly < kCellHeight)
        return true;
    const platform::Point local{lx, ly};
    return std::any_of(parts.begin(), parts.end(), [&](const auto& part) { return part->HitTest(local, charSet); });
}

bool CMimicObject::HitButton(platform::Point p)
{
    if (!button.Contains(p))
        return false;
    kind = kind != 0 ? 0 : 1;
    return true;
}

void CMimicObject::Draw(platform::CCanvas& canvas, const CDisplayCharSet& charSet, platform::Point origin,
                        int scale) const
{
    const int shown = ShownCode();
    if (shown != 0)
        charSet.DrawGlyph(canvas, origin.x + x * scale, origin.y + y * scale, shown, scale);
    const platform::Point own{origin.x + x * scale, origin.y + y * scale};
    for (const auto& part : parts)
        part->Draw(canvas, charSet, own, scale);
}

// With no fixed code and a first state glyph set, the value selects a state instead of replacing
// the glyph. For states 179, 180 and 181, the value 180 sets state 1, and a value not among them
// changes nothing.
void CMimicObject::SetCode(int value)
{
    if (code != 0 || states[0] == 0) {
        code = value;
        return;
    }
    const auto found = std::find(states.begin(), states.end(), value);
    if (found != states.end())
        state = static_cast<int>(found - states.begin());
}

// Element 0 holds the kind, 1 and 2 the position with the parents' offset added, and the state
// glyphs follow from 3.
void CMimicObject::StoreToParameter(CParameter& target, int dx, int dy) const
{
    StoreMimicElement(target, 0, kind, false);
    StoreMimicElement(target, 1, dx + x, true);
    StoreMimicElement(target, 2, dy + y, true);
    for (int s = 0; s < kStates; ++s)
        StoreMimicElement(target, 3 + s, states[static_cast<std::size_t>(s)], false);
}

void CMimicObject::SetLabel(std::string text)
{
    if (text.size() > kMaxLabelBytes) {
        // Cut on a character boundary of the UTF-8 text.
        std::size_t cut = kMaxLabelBytes;
        // Bytes of the form 10xxxxxx continue a character, so the cut moves back to the
        // character's first byte. If the limit falls on the second byte of a two-byte letter, the
        // whole letter is dropped.
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            --cut;
        text.resize(cut);
    }
    label = std::move(text);
}

int CMimicObject::ShownCode() const
{
    if (code != 0)
        return code;
    // A state outside the array gives 0, which Draw and HitTest treat as no glyph.
    return state >= 0 && state < kStates ? states[static_cast<std::size_t>(state)] : 0;
}

// Once kMaxParts is reached, the part is destroyed on return and the caller is not told.
void CMimicObject::AddPart(std::unique_ptr<CMimicItem> part)
{
    if (static_cast<int>(parts.size()) < kMaxParts)
        parts.push_back(std::move(part));
}
