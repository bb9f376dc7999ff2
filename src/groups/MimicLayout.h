#pragma once
// The mimic canvas: the slot arrays of placed characters (200), objects (32) and framed objects
// (16), the 16 measurement slots, the text item and live items, the display size and the editor's
// selection. Built from the group's items and stored back into them by the group; a layout read
// from a relay with more elements than the slots hold keeps them all but is overfull, and the
// group stores nothing from an overfull layout.

#include "groups/MimicObject.h"

#include <deque>
#include <algorithm>
#include <string>
#include <vector>

class CDisplayCharSet;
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
    // A run holds at most 32 parts, and its parts' offsets (6 pixels apart) must stay signed
    // 8-bit positions: a longer row goes on as the next run.
    static constexpr int kMaxRunParts = std::min(CMimicObject::kMaxParts, 127 / CMimicItem::kCellWidth);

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

    // --- The editor's canvas (MimicLayoutDraw.cpp) ---------------------------------------------
    // The elements, the text item and the measurement lines in `canvas` (screen pixels) at
    // `scale`; the panels only where the page is not printed.
    void DrawCanvas(platform::CCanvas& dc, const platform::Rect& canvas, int scale);
    void DrawTextItem(platform::CCanvas& dc) const;
    void DrawMeasurements(platform::CCanvas& dc) const;
    void DrawMeasurementPanel(platform::CCanvas& dc);
    void DrawTextPanel(platform::CCanvas& dc);
    void DrawFramedPanel(platform::CCanvas& dc);
    // The text of a measurement slot's line as the item holds it now.
    static std::string MeasurementLine(const Measurement& slot);

    // --- Editing (MimicLayoutEdit.cpp); points are screen pixels of the page ----------------------
    // The LCD pixel under a page point.
    platform::Point ToLcd(platform::Point page) const;
    bool InCanvas(platform::Point page) const { return screenRect.Contains(page); }
    // The framed object, object or placed character under the point, or none (top level).
    CMimicItem* ElementAt(platform::Point page);
    // Selects the element at the point and keeps the grab offset; false when none is there.
    bool SelectAt(platform::Point page);
    // Deletes the selected placed character or object; a framed object is never erased.
    bool EraseSelected();
    // The panels: true when the point hit one and the item changed.
    bool ToggleMeasurement(platform::Point page);
    bool ToggleTextItem(platform::Point page);
    bool ToggleFramed(platform::Point page);
    // Places the selected character or symbol at the point; the new element is selected.
    bool PlaceAt(platform::Point page);
    bool PlaceGlyph(platform::Point lcd, int code);
    bool PlaceSymbol(platform::Point lcd, const CMimicObject& symbol);
    // The object numbers not used by any object, from 1 up to the object parameters (at most 32).
    std::deque<int> FreeNumbers() const;
    // Deletes every element, hides the framed objects, empties the text and switches the
    // measurement lines off, marking each changed item.
    void ClearDisplay();
    void CycleAllStates();
    // Moves the selected element to the point minus the grab offset, kept on the display.
    bool DragTo(platform::Point page);
    // A plain click on a selected object renumbers its numbered part under the point.
    bool RenumberObjectAt(platform::Point page);
    // The selected placed character or text run through the text dialog; true when it was offered.
    bool EditText(bool removeOnCancel);
    void DeleteElement(const CMimicItem* element);
    // In-place editing: the measurement slot or text item under the point.
    CParameter* HitTestMeasurement(platform::Point page, platform::Point& editor, int& line) const;
    CParameter* HitTestTextItem(platform::Point page, platform::Point& editor, int& line) const;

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
    CParameter* editedItem = nullptr; // the item the view edits in place
    bool printing = false;
    std::vector<platform::Rect> measurementCells; // by slot, of the last drawing
    platform::Rect textCell;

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
