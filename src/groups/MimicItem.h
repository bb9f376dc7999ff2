#pragma once
// An element of the mimic picture: a placed display character at signed 8-bit LCD pixel
// coordinates (relative to the display's top left, or to its parent when it is a part). The
// objects (symbols, text runs, switching devices) and framed objects derive from it; the slot
// arrays of the layout hold them all, and the operations over an array are kept here beside the
// element's own.

#include "groups/DisplayCharSet.h"

#include "platform/Canvas.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

class CMimicItem;
class CMimicObject;
class CParameter;

// A slot array: an empty slot holds nothing.
using MimicSlots = std::vector<std::unique_ptr<CMimicItem>>;

// One placed character of the picture item as stored: x, y and code.
struct MimicTriple {
    int x = 0;
    int y = 0;
    int code = 0;
    friend bool operator==(const MimicTriple&, const MimicTriple&) = default;
};

// A byte of a relay element as a signed LCD pixel coordinate.
inline int8_t MimicPosition(int32_t element)
{
    return static_cast<int8_t>(static_cast<uint8_t>(element & 0xFF));
}

// Writes `value` into element i of `parameter` when it changes it, and marks the item changed
// then (write flag set, synchronised flag cleared). A position (`byte`) compares by its byte, so
// that a relay's "250" and the program's -6 are the same place.
void StoreMimicElement(CParameter& parameter, int i, int value, bool byte);

// The lines (elements) an item's current value holds; none when it is empty.
int MimicValueLines(const CParameter& parameter);

class CMimicItem {
public:
    static constexpr int kCellWidth = 6;
    static constexpr int kCellHeight = 8;

    CMimicItem() = default;
    CMimicItem(int x, int y, int code) : x(static_cast<int8_t>(x)), y(static_cast<int8_t>(y)), code(code) {}
    CMimicItem(const CMimicItem&) = delete;
    CMimicItem& operator=(const CMimicItem&) = delete;
    virtual ~CMimicItem() = default;

    // The cell, relative to the element's position, at `scale` screen pixels an LCD pixel.
    virtual platform::Rect GetCellRect(int scale) const;
    virtual void SetKind(int /*kind*/) {}
    // Appends the object numbers of the element and its parts.
    virtual void CollectNumbers(std::vector<int>& /*numbers*/) const {}
    // The same content as a template element: the same code (a plain character only matches a
    // plain character), for objects also the same four state glyphs.
    virtual bool Matches(const CMimicItem& candidate) const;
    virtual CMimicItem* GetChild(int /*index*/) const { return nullptr; }
    // The element hit at `p` (relative to the element's parent), itself or a part.
    virtual CMimicItem* HitTestDeep(platform::Point p, const CDisplayCharSet& charSet);
    // Object parts take the next free number above their own, else the first free one.
    virtual void Renumber(std::vector<int>& /*used*/, int /*highest*/) {}
    virtual void CycleState() {}
    virtual int CountObjectParts() const { return 0; }
    // Writes the object part numbered `number` into `parameter` (kind, position plus the
    // parents' offsets, state glyphs); false when neither it nor a part has that number.
    virtual bool StoreByNumber(int /*number*/, CParameter& /*parameter*/, int /*dx*/, int /*dy*/) const { return false; }
    virtual CMimicObject* FindByNumber(int /*number*/) { return nullptr; }
    // Appends the triples of the element's glyphs at its position plus (dx, dy).
    virtual void StoreGlyphs(std::vector<MimicTriple>& out, int dx, int dy) const;
    virtual GlyphBounds GetGlyphBounds(const CDisplayCharSet& charSet) const;
    virtual void CopyTo(CMimicItem& other) const;
    // A copy; an object part takes the next number of `numbers` (none left: no copy).
    virtual std::unique_ptr<CMimicItem> CreateInstance(std::deque<int>& numbers) const;
    // The point (relative to the parent) lies in the 6 x 8 cell and the glyph's bounds.
    virtual bool HitTest(platform::Point p, const CDisplayCharSet& charSet) const;
    virtual std::string GetLabel() const { return {}; }
    virtual void SetButtonRect(const platform::Rect& /*rect*/) {}
    virtual bool IsShown() const { return true; }
    virtual bool HitButton(platform::Point /*p*/) { return false; }
    // Draws at `origin` (screen pixels of the parent's LCD origin) and `scale`.
    virtual void Draw(platform::CCanvas& canvas, const CDisplayCharSet& charSet, platform::Point origin,
                      int scale) const;
    virtual void SetCode(int value) { code = value; }
    virtual bool IsObject() const { return false; }
    // Parts: none for a plain character.
    virtual bool HasParts() const { return false; }

    // --- Over a slot array -------------------------------------------------------------------
    static void CollectNumbersOfAll(const MimicSlots& slots, std::vector<int>& numbers);
    // The first element of the array hit at `p`, or none.
    static CMimicItem* FindAt(const MimicSlots& slots, platform::Point p, const CDisplayCharSet& charSet);
    // An element of the array with the content of `pattern` at exactly `position`, other than
    // those in `taken`; only elements without parts count.
    static CMimicItem* MatchParts(const MimicSlots& slots, const CMimicItem& pattern, platform::Point position,
                                  const std::vector<const CMimicItem*>& taken);
    // Live states: line n - 1 of `values` sets object part n (values above 0 only).
    static void ApplyStatesByNumber(MimicSlots& slots, const std::vector<int>& values);
    // Live states: line n sets the n-th element of the array.
    static void ApplyStatesInOrder(MimicSlots& slots, const std::vector<int>& values);
    static void DrawAll(const MimicSlots& slots, platform::CCanvas& canvas, const CDisplayCharSet& charSet,
                        platform::Point origin, int scale);

    int8_t x = 0;
    int8_t y = 0;
    int code = 0;          // 0: none
    bool required = false; // a symbol template's part that must be present
};
