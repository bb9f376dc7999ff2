// CMimicGroup: the editor's page: the character picker, the symbol palette and the canvas.
#include "groups/MimicGroup.h"

#include "model/PageView.h"

namespace {

constexpr int kPageMarginRight = 200;
constexpr int kPageMarginBottom = 50;
constexpr platform::Colour kEraseColour{255, 0, 0};
constexpr platform::Colour kHoverColour{0, 255, 0};

} // namespace

// Stacks the page from the top down: each part starts kGap below the bottom that the part above it
// reported, so a taller picker pushes the palette and canvas down. When printing, both are left
// out and the canvas starts at the picker's origin.
void CMimicGroup::DrawPage(PageContext& page)
{
    // Drawing runs under the page lock that Draw holds.
    if (!m_valid.load())
        return;
    Model& model = *m_model;
    platform::CCanvas& dc = page.dc;
    const bool printing = page.Printing();
    platform::Point canvasTop = kPickerOrigin;
    if (!printing) {
        const platform::Rect picker =
            model.charSet.DrawPicker(dc, {kPickerOrigin.x, kPickerOrigin.y, kPickerOrigin.x, kPickerOrigin.y},
                                     kPickerScale);
        const platform::Rect palette = model.library.DrawPalette(dc, {kPickerOrigin.x, picker.bottom + kGap}, model.charSet);
        canvasTop = {kPickerOrigin.x, palette.bottom + kGap};
    }
    CMimicLayout& layout = model.layout;
    // A display 128 LCD pixels wide takes 640 page pixels at scale 5.
    const platform::Rect canvas{canvasTop.x, canvasTop.y, canvasTop.x + layout.GetWidth() * kCanvasScale,
                                canvasTop.y + layout.GetHeight() * kCanvasScale};
    // Applied at each drawing, so values polled since the last one show without rebuilding the
    // layout.
    ApplyLiveStates(model);
    layout.printing = printing;
    layout.DrawCanvas(dc, canvas, kCanvasScale);
    if (!printing)
        DrawHoverElement(dc, model);
    platform::Rect edge{canvas.left - 1, canvas.top - 1, canvas.right + 2, canvas.bottom + 2};
    dc.DrawEdge(edge, platform::Edge::kSunken, platform::Edge::kRect);
    page.view.GrowPage(canvas.right + kPageMarginRight, canvas.bottom + kPageMarginBottom);
    page.view.pageKind = kGroupTypeMimic;
}

void CMimicGroup::DrawHoverElement(platform::CCanvas& dc, const Model& model) const
{
    if (m_hover == nullptr)
        return;
    // A selected space is the erase code of OnLButtonDown: red marks an element that a click would
    // erase, green any other case.
    const platform::Colour colour = model.charSet.GetSelectedCode() == ' ' ? kEraseColour : kHoverColour;
    const platform::Pen pen = dc.SelectPen(platform::Pen::Solid(1, colour));
    const platform::Brush brush = dc.SelectBrush(platform::Brush::Solid(colour));
    const platform::Rect& canvas = model.layout.screenRect;
    m_hover->Draw(dc, model.charSet, {canvas.left, canvas.top}, kCanvasScale);
    // The caller goes on drawing with the same canvas, so its brush and pen are put back.
    dc.SelectBrush(brush);
    dc.SelectPen(pen);
}
