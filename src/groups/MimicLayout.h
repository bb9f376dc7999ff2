#pragma once
// The mimic canvas: the slot arrays of placed characters (200), objects (32) and framed objects
// (16), the 16 measurement slots, the text item and live items, the display size and the editor's
// selection. Built from the group's items and stored back into them by the group; a layout read
// from a relay with more elements than the slots hold keeps them all but is overfull, and the
// group stores nothing from an overfull layout.

#include "groups/MimicObject.h"

#include <string>
#include <vector>

class CMimicSymbolLibrary;

class CMimicLayout : public CMimicItem {
public:
    static constexpr int kCharacterSlots = 200;
    static constexpr int kObjectSlots = 32;
    static constexpr int kFramedSlots = 16;
    static constexpr int kMeasurementSlots = 16;
    static constexpr int kDefaultWidth = 128;
    static constexpr int kDefaultHeight = 64;
    static constexpr int kEndOfPicture = 255;
    static constexpr int kFirstPrintable = 32;
    static constexpr int kLastRunCharacter = 126;
    static constexpr int kMaxRunParts = 32;

    enum class ElementType { Character = 0, Object = 1, Framed = 2 };

    struct Measurement {
        CParameter* item = nullptr;
        int line = 0;
        std::string name; // the line's text when the layout was built; "-" is off
    };

    CMimicLayout();

    void Clear();
    void SetContext(const CDisplayCharSet* charSet, const CMimicSymbolLibrary* library);
    void SetDisplaySize(int width, int height);
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }

    // Places `element` into the first free slot, growing past the capacity (overfull) when none.
    void PlaceElement(MimicSlots& slots, int capacity, std::unique_ptr<CMimicItem> element);
    // A new element in the first free slot of `slots`, or none when `capacity` slots are used.
    CMimicItem* CreateElement(MimicSlots& slots, int capacity, ElementType type);
    // The picture's triples into placed characters, then the text runs.
    void LoadPicture(const CParameter& picture, int width, int height);
    // The picture's triples from the characters and the objects, 255 after the last; false,
    // changing nothing, when they do not fit into the item's elements.
    bool StorePicture(CParameter& picture) const;
    // The triples the picture would hold.
    std::vector<MimicTriple> PictureTriples() const;
    void AddObject(CParameter& parameter, int number);
    void AddFramedObject(CParameter& parameter);
    void AddMeasurement(CParameter& item, int line);
    // Characters 32 to 126 on one row 6 pixels apart, two or more, become one text run.
    void MergeTextRuns();
    // A text run of `characters` (the first gives the run its position and code).
    static std::unique_ptr<CMimicObject> CreateTextRun(const std::vector<const CMimicItem*>& characters);
    void RecognizeSymbols();

    MimicSlots& Characters() { return m_characters; }
    MimicSlots& Objects() { return m_objects; }
    MimicSlots& FramedObjects() { return m_framed; }
    const MimicSlots& Characters() const { return m_characters; }
    const MimicSlots& Objects() const { return m_objects; }
    const MimicSlots& FramedObjects() const { return m_framed; }
    const std::vector<Measurement>& Measurements() const { return m_measurements; }
    // More elements than the slots hold were read.
    bool IsOverfull() const { return m_overfull; }

    CParameter* textItem = nullptr;
    CParameter* liveTexts = nullptr;
    CParameter* liveObjects = nullptr;
    CParameter* liveFramed = nullptr;
    int objectParameterCount = 0;
    int scale = 0;
    platform::Rect screenRect;
    CMimicItem* selected = nullptr;
    platform::Point grabOffset;
    CMimicItem* editing = nullptr;

private:
    bool RecognizeAt(const CMimicObject& symbol, MimicSlots& slots, std::size_t i);
    int MergeRunsOnce();

    const CDisplayCharSet* m_charSet = nullptr;
    const CMimicSymbolLibrary* m_library = nullptr;
    MimicSlots m_characters;
    MimicSlots m_objects;
    MimicSlots m_framed;
    std::vector<Measurement> m_measurements;
    int m_width = kDefaultWidth;
    int m_height = kDefaultHeight;
    bool m_overfull = false;
};
