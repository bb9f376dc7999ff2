#pragma once
// The relay's mimic (group type 28): a single-line diagram of the bay on the relay's graphic LCD.
// Item 1 lists, as (kind, count) pairs, which of the following items hold the picture's static
// characters, the display character table, the switching-device objects, the framed objects, the
// measurement lines, the text line, the display size and the three live items. The layout is
// built from the items after every description read, full read and document load, and stored
// back into them before writing and saving.
//
// Threads: the worker's poll (mask 199) reads only the live items under the page lock, which it
// only tries, as drawing does, and lets a refused drawing in between two items; a full refresh
// reads the items as the plain group does and rebuilds the layout. A build makes the new layout
// aside and swaps it in under the page lock, so drawing sees the old layout or the new.

#include "groups/DisplayCharSet.h"
#include "groups/MimicLayout.h"
#include "groups/MimicSymbolLibrary.h"

#include "model/GroupType.h"
#include "model/GroupTypeRegistry.h"
#include "model/ParamGroup.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

enum MimicLayoutKind : int32_t {
    kMimicPicture = 0,
    kMimicCharacterTable = 1,
    kMimicObjects = 2,
    kMimicFramedObjects = 3,
    kMimicMeasurements = 4,
    kMimicTextItem = 5,
    kMimicDisplaySize = 6,
    kMimicLiveTexts = 7,
    kMimicLiveObjects = 8,
    kMimicLiveFramed = 9,
};

class CMimicGroup : public CParamGroup {
public:
    static constexpr int32_t kGroupType = kGroupTypeMimic;
    static constexpr int kLayoutItem = 1;
    static constexpr int kFirstLayoutItem = 2;
    static constexpr int kMaxPairCount = 128;
    static constexpr int kSmallestDisplaySide = 7;
    static constexpr int kMaxMeasurementLines = 32;
    static constexpr std::string_view kLayoutErrorText = "MIMIC ITEMS ERROR!";
    static constexpr std::string_view kOverfullText =
        "The mimic holds more elements than the editor can keep. It is shown read-only and is not written.";

    // What a build makes, swapped in whole.
    struct Model {
        CDisplayCharSet charSet;
        CMimicSymbolLibrary library;
        CMimicLayout layout;
        std::optional<std::string> titleSuffix; // set by a picture
        Model() { layout.SetContext(&charSet, &library); }
    };

    CMimicGroup();

    // --- Overrides of the plain group --------------------------------------------------------
    int CompareSettings(CComPort* port, CProgressLogDlg* progress, uint32_t readMask, uint32_t writeMask,
                        CCompareResultGroup* result) override;
    bool LoadFromDocument(CSettingsTextFile& file) override;
    bool SaveToDocument(CSettingsTextFile& file) override;
    int Refresh(CComPort* port, CProgressLogDlg* progress, bool descriptionsInstead, uint32_t mask) override;
    bool WriteChanges(CComPort* port, CProgressLogDlg* progress, int mode, CChangeLog* changeLog) override;
    bool ReadParamInfos(CComPort* port, CProgressLogDlg* progress) override;

    bool WriteToDevice(CComPort* port, CProgressLogDlg* progress, int mode, CChangeLog* changeLog);
    // Every item against the relay; one row with the group's title when any differs.
    int CompareWithDevice(CComPort* port, CProgressLogDlg* progress, uint32_t readMask, uint32_t writeMask,
                          CCompareResultGroup* result);

    // --- The layout ----------------------------------------------------------------------------
    // Builds the elements from the items; false (and the layout empty and invalid) on an error.
    bool BuildLayout();
    // Writes the elements back into the items; 0 when the layout is not valid, is overfull or
    // its picture does not fit, and nothing was changed then.
    int StoreLayout();
    void FormatPictureCapacity(const CParameter* picture);
    // The percentage the title suffix shows.
    static int PictureCapacityPercent(const CParameter* picture);
    static std::string PictureCapacitySuffix(const CParameter* picture);

    bool IsLayoutValid() const { return m_valid.load(); }
    // An overfull layout is shown but never stored: the page is read-only.
    bool IsReadOnly() const { return m_readOnly.load(); }
    bool IsEdited() const { return m_edited; }
    void SetEdited(bool on) { m_edited = on; }
    void SetForceWrite(bool on) { m_forceWrite = on ? 1 : 0; }

    // Runs `use` with the model under the page lock; false, running nothing, while a read holds it.
    bool WithModel(const std::function<void(Model& model)>& use);
    // Applies the live states and draws the picture at `origin` with `scale` screen pixels an
    // LCD pixel; false while a read holds the page.
    bool DrawLayout(platform::CCanvas& canvas, platform::Point origin, int scale);

    // --- The editor's page (MimicDraw.cpp) and mouse (MimicEdit.cpp) -----------------------------
    // The picker, the palette and the canvas with its panels; only the canvas when printing.
    void DrawPage(PageContext& page) override;
    // Page points. A press, move or release on a page without a valid layout is ignored (false).
    // The press and the release mark the document modified: the view does that on true.
    bool OnLButtonDown(int x, int y);
    // True when the hover element or a dragged element changed, so that the page is to be drawn.
    bool OnMouseMove(int x, int y);
    bool OnLButtonUp(int x, int y);
    // The item whose value line the view may edit in place at the point, with where its editor
    // goes (right edge, top) and the line; none sets the edited flag.
    CParameter* HitTestEditableItem(int x, int y, int& editorX, int& editorY, int& line);
    void SetEditedItem(CParameter* item);
    void ClearEditedItem() { SetEditedItem(nullptr); }
    bool IsForceWrite() const { return m_forceWrite != 0; }

    static constexpr platform::Point kPickerOrigin{10, 50};
    static constexpr int kPickerScale = 3;
    static constexpr int kCanvasScale = 5;
    static constexpr int kGap = 10;
    static constexpr std::string_view kClearQuestion = "Do you want to clear the display?";

private:
    void DrawHoverElement(platform::CCanvas& dc, const Model& model) const;
    // Mouse state of an edit gesture.
    platform::Point m_mouse;
    bool m_dragging = false;
    bool m_placedNew = false;
    bool m_moved = false;
    CMimicItem* m_hover = nullptr;

    // One (kind, count) pair and the items it takes.
    struct Pair {
        int32_t kind = 0;
        int32_t count = 0;
        int first = 0; // index of its first item
        int items = 0; // how many it takes
    };
    // The pairs of the layout item in order; false at the first malformed pair.
    bool ReadPairs(std::vector<Pair>& pairs) const;
    bool BuildInto(Model& model);
    void SwapIn(std::unique_ptr<Model> model);
    void ApplyLiveStates(Model& model);
    int Poll(CComPort* port, CProgressLogDlg* progress);
    PageLock WaitForPageLock();

    std::unique_ptr<Model> m_model;
    std::atomic<bool> m_valid{false};
    std::atomic<bool> m_readOnly{false};
    bool m_edited = false;
    int m_forceWrite = 0;
};

// The mimic group's class, under its type and name, in the group-type registry.
void RegisterMimicGroup(CGroupTypeRegistry& registry = CGroupTypeRegistry::Instance());
