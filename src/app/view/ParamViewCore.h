#pragma once
// What the parameter view does apart from being a widget: it draws the document's current group
// into the off-screen page, resolves a click on the plain rows to the manual of an item, a display
// item or the value element to edit, and prints the group page scaled to the sheet. The widget
// (ui/ParamView) feeds it the window's events and acts on what it answers.

#include "app/view/PageRoute.h"
#include "app/view/ParamViewDocument.h"
#include "app/printing/PrintTarget.h"
#include "model/PageView.h"

#include <atomic>
#include <functional>

class CParamDisplayItem;
class CParamGroup;
class CParameter;

// What a click on the plain rows asks for.
struct PageClick {
    enum class Kind { Nothing, OpenManual, DisplayItem, BeginEdit };
    Kind kind = Kind::Nothing;
    CParamGroup* group = nullptr;
    CParameter* item = nullptr;
    CParamDisplayItem* displayItem = nullptr;
    int element = 0;
    // Where the editor goes, in window pixels: its right edge and its top.
    int editorRightX = 0;
    int editorTopY = 0;
    // A display item took the click and Settings "WriteAutom" asks for the silent write.
    bool writeChangedSilently = false;
};

class CParamViewCore {
public:
    // The off-screen page covers a client area of up to this size.
    static constexpr int kBitmapWidth = 1600;
    static constexpr int kBitmapHeight = 1200;
    static constexpr int kLastGroupIndex = 200;

    void SetDocument(IParamViewDocument* document) { m_document = document; }
    IParamViewDocument* GetDocument() const { return m_document; }
    CParamGroup* GetCurrentGroup() const;

    PageViewState& View() { return m_view; }
    const PageViewState& View() const { return m_view; }
    bool IsDrawing() const { return m_drawing.load(); }
    bool IsBusy() const { return m_busy.load(); }
    void SetBusy(bool on) { m_busy.store(on); }

    // The current group into `dc` in page coordinates; false when the group was being read and
    // is to be drawn again shortly.
    bool OnDraw(platform::CCanvas& dc);

    struct PaintResult {
        bool extentChanged = false; // the scroll ranges follow the page's new extent
        bool drawAgain = false;     // the group was busy: the picture is the last one
    };
    // The visible part of the page into the off-screen canvas `memory`, at client coordinates:
    // the clip box (client pixels) filled white and drawn. A busy group leaves the picture as
    // it was.
    PaintResult Paint(platform::CCanvas& memory, const platform::Rect& clip);

    // A left-button release at a window point on the plain rows.
    PageClick PlainClick(platform::Point window);
    // A left-button release at a window point on an output-matrix page: the cell under it changes
    // by the rules of the page; a change marks the document modified. True when one changed.
    bool MatrixPageClick(platform::Point window);

    // A left-button release at a window point on the IEC-103 mapping page or the arc-protection
    // unit table: the group's click, which may add a line or open a dialog. A click that may
    // have changed the group marks the document modified; true then.
    bool Iec103Click(platform::Point window);
    bool ArcUnitClick(platform::Point window);

    // The mimic editor's mouse, at window points. A press first offers the value under it for
    // in-place editing (BeginEdit, the item then being left out of the canvas) and otherwise goes
    // to the editor; a press or release that the editor took marks the document modified. The
    // move and the release say whether the page is to be drawn again.
    PageClick MimicButtonDown(platform::Point window);
    bool MimicMouseMove(platform::Point window);
    bool MimicButtonUp(platform::Point window);
    // The in-place editor that MimicButtonDown opened has closed.
    void EndMimicEdit();

    // The logic editor's mouse, at window points: the press, a move with the button held and the
    // release go to the logic group at page points; what the group changed marks the document
    // modified. A release after a press whose dialog took the mouse belongs to that dialog.
    // The move and the release say whether the page is to be drawn again.
    void LogicButtonDown(platform::Point window);
    bool LogicMouseMove(platform::Point window);
    bool LogicButtonUp(platform::Point window);

    // The scale of a printed page: the page, at least 1000 x 1200 plus a band of 100 for the
    // header, fitted to the sheet.
    static double PrintScale(platform::Size resolution, int pageWidth, int pageHeight);
    // One printed page: the header that `drawCaption` draws (or none), then the group below it.
    void OnPrint(platform::CCanvas& dc, platform::Size resolution, int page,
                 const std::function<void(platform::CCanvas&)>& drawCaption);
    // The whole current group: the pages the group counts, again from the row where a printed
    // page stopped, until the group is complete. A sheet holds kPrintSheetRows page rows and is
    // scaled to what it holds, so a long group prints on as many sheets as it needs at the scale
    // of a short one. Returns the sheets printed.
    int PrintCurrentGroup(IPrintTarget& target, const std::function<void(platform::CCanvas&)>& drawCaption);
    // The rows of a page of the smallest printed height (1200 = 20 rows + 110 of margins).
    static constexpr int32_t kPrintSheetRows = 54;

    // Back to the state of a new view (the hooks of the view state stay).
    void ResetState();

private:
    // The click of a special group's page (its OnClick at the page point).
    template <class Group>
    bool GroupClick(platform::Point window);
    // The group drawn onto `dc` for the printer, waiting a moment for a read that holds it.
    bool DrawForPrinter(platform::CCanvas& dc);
    // The extent of what the next sheet holds, from a drawing that paints nothing; the page's
    // width on screen stays the least width. Keeps the extent as it was when the group could
    // not be drawn.
    void MeasureSheet(int page, int32_t screenWidth);
    IParamViewDocument* m_document = nullptr;
    PageViewState m_view;
    std::atomic<bool> m_drawing{false};
    std::atomic<bool> m_busy{false};
    int m_previousRow = 0;
    int m_currentRow = 0;
    CParamDisplayItem* m_displayItem = nullptr;
    CParamGroup* m_mimicEditing = nullptr; // the group whose value is edited in place
    bool m_logicReleaseTaken = false;      // a dialog of the logic press had the mouse
};
