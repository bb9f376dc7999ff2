// CParamGroup: the display items of the page. Before every drawing each marker item that stands
// for a picture gets its display item, made once and built again from the items after the marker,
// so that the picture shows their values as they are now.

#include "model/ParamGroup.h"

#include "model/BitmapDisplayItem.h"
#include "model/GroupTypeRegistry.h"
#include "model/KeypadWidget.h"
#include "model/ParamTableLayout.h"
#include "model/ParamTypeCode.h"

#include <algorithm>

namespace {

std::unique_ptr<CParamDisplayItem> MakeDisplayItem(int32_t marker, const CDevice* device)
{
    switch (marker) {
    case kCodeTableLayout: return std::make_unique<CParamTableLayout>();
    case kCodeBitmap: return std::make_unique<CBitmapDisplayItem>();
    case kCodeKeypad: return std::make_unique<CKeypadWidget>();
    // The matrix grid's class belongs to the special groups, which register it; until then its
    // marker is left as it is.
    default: return CGroupTypeRegistry::Instance().MakeDisplayItem(marker, device);
    }
}

} // namespace

void CParamGroup::CreateDisplayItems()
{
    for (int i = 0; i < GetItemCount();) {
        CParameter& item = *m_items[static_cast<std::size_t>(i)];
        ++i;
        const std::optional<int32_t> marker = CParameter::MarkerCode(item.GetName());
        if (!marker || !item.GetDescription().empty() || !item.GetLabel().empty())
            continue;
        if (*marker != kCodeMatrixGrid && *marker != kCodeTableLayout && *marker != kCodeBitmap &&
            *marker != kCodeKeypad)
            continue;
        if (item.GetDisplayItem() == nullptr)
            item.SetDisplayItem(MakeDisplayItem(*marker, GetDevice()));
        if (CParamDisplayItem* display = item.GetDisplayItem()) {
            const int next = i;
            display->Build(m_items, i);
            i = std::max(i, next);
        }
    }
}
