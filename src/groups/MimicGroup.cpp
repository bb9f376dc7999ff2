// CMimicGroup: the layout item's pairs, building the layout from the items and storing it back,
// the poll of the live items, reading, writing, comparing and documents.
#include "groups/MimicGroup.h"

#include "comm/ComPort.h"
#include "model/CompareResultGroup.h"
#include "model/ModelMessage.h"
#include "model/Parameter.h"
#include "platform/Clock.h"
#include "platform/SingleLock.h"

#include <cstdio>

namespace {

constexpr uint32_t kPageWaitSliceMs = 1;

// The count says how many items follow only for the kinds in the default branch. A text item takes
// one whatever its count, and the display size takes two, width and height. An unknown kind must
// still take its count, or the items of the pairs after it would be looked for in the wrong place.
int ItemsTaken(int32_t kind, int32_t count)
{
    switch (kind) {
    case kMimicPicture:
    case kMimicCharacterTable:
    case kMimicTextItem:
    case kMimicLiveTexts:
    case kMimicLiveObjects:
    case kMimicLiveFramed: return 1;
    case kMimicDisplaySize: return 2;
    default: return count; // objects, framed objects, measurements, and kinds above 9 (skipped)
    }
}

// Copies the item's value lines as numbers; without an item the list is empty.
std::vector<int> LiveValues(const CParameter* item)
{
    std::vector<int> values;
    if (item == nullptr)
        return values;
    const int lines = MimicValueLines(*item);
    for (int i = 0; i < lines; ++i)
        values.push_back(item->GetValueInt(i));
    return values;
}

} // namespace

CMimicGroup::CMimicGroup() : m_model(std::make_unique<Model>())
{
    SetGroupType(kGroupType);
}

// Walks the layout item two lines at a time and hands out the items from index 2 on without gaps.
// The pairs (6, 1), (0, 1), (2, 3) give the display size items 2 and 3, the picture item 4 and the
// objects items 5 to 7. After a true result each item a pair takes is known to exist, so callers
// dereference GetParam for them unchecked.
bool CMimicGroup::ReadPairs(std::vector<Pair>& pairs) const
{
    const CParameter* layout = GetParam(kLayoutItem);
    if (layout == nullptr)
        return false;
    const int lines = MimicValueLines(*layout);
    int position = kFirstLayoutItem;
    int height = CMimicLayout::kDefaultHeight;
    for (int e = 0; e < lines; e += 2) {
        Pair pair{layout->GetValueInt(e), layout->GetValueInt(e + 1), position, 0};
        // Checked before the count is used, which also bounds the loop over the items below.
        if (pair.count < 0 || pair.count > kMaxPairCount)
            return false;
        if (pair.kind >= kMimicLiveTexts && pair.kind <= kMimicLiveFramed && pair.count != 1)
            return false;
        pair.items = ItemsTaken(pair.kind, pair.count);
        for (int i = 0; i < pair.items; ++i) {
            if (GetParam(position + i) == nullptr)
                return false;
        }
        if (pair.kind == kMimicDisplaySize) {
            // Both items were found by the loop above, so they can be read directly.
            const int width = GetParam(position)->GetValueInt(0);
            height = GetParam(position + 1)->GetValueInt(0);
            if (width <= kSmallestDisplaySide || height <= kSmallestDisplaySide)
                return false;
        }
        if (pair.kind == kMimicMeasurements) {
            for (int i = 0; i < pair.items; ++i) {
                // A measurement item needs a value list text and at most 32 lines; a single bad
                // one rejects the whole layout.
                const CParameter& item = *GetParam(position + i);
                if (item.GetValueList().GetText().empty() || MimicValueLines(item) > kMaxMeasurementLines)
                    return false;
            }
        }
        position += pair.items;
        pairs.push_back(pair);
    }
    return true;
}

// Fills a fresh model from the items. The pairs take effect in their listed order, so a display
// size counts for the pictures and measurements listed after it. The layout keeps pointers to the
// text and live items, which stay the group's own.
bool CMimicGroup::BuildInto(Model& model)
{
    CMimicLayout& layout = model.layout;
    layout.Clear();
    layout.SetDisplaySize(CMimicLayout::kDefaultWidth, CMimicLayout::kDefaultHeight);
    std::vector<Pair> pairs;
    if (!ReadPairs(pairs))
        return false;
    int measurementItems = 0;
    for (const Pair& pair : pairs) {
        // Can be null for a pair of count 0 at the end of the items. The cases that use it belong
        // to kinds that take at least one item, which ReadPairs has found.
        CParameter* item = GetParam(pair.first);
        switch (pair.kind) {
        case kMimicPicture:
            layout.LoadPicture(*item, layout.GetWidth(), layout.GetHeight());
            model.titleSuffix = PictureCapacitySuffix(item);
            break;
        case kMimicCharacterTable:
            model.charSet.Parse(*item);
            // The symbols' availability follows from the character table, so it is updated once
            // the new table is parsed.
            model.library.UpdateAvailability(model.charSet);
            break;
        case kMimicObjects:
            layout.objectParameterCount = pair.count;
            // Object numbers start at 1, as in StoreLayout, while the item index starts at
            // pair.first; hence the - 1.
            for (int k = 1; k <= pair.count; ++k)
                layout.AddObject(*GetParam(pair.first + k - 1), k);
            break;
        case kMimicFramedObjects:
            for (int n = 0; n < pair.count; ++n)
                layout.AddFramedObject(*GetParam(pair.first + n));
            break;
        case kMimicMeasurements:
            for (int n = 0; n < pair.count; ++n, ++measurementItems) {
                // The limit holds for all measurement pairs together: a display eight cells high
                // takes 6 items, and further ones are passed over without an error.
                if (measurementItems >= layout.GetHeight() / CMimicItem::kCellHeight - 2)
                    continue;
                CParameter& lines = *GetParam(pair.first + n);
                for (int line = 0; line < MimicValueLines(lines); ++line)
                    layout.AddMeasurement(lines, line);
            }
            break;
        case kMimicTextItem: layout.textItem = item; break;
        case kMimicDisplaySize:
            layout.SetDisplaySize(item->GetValueInt(0), GetParam(pair.first + 1)->GetValueInt(0));
            break;
        case kMimicLiveTexts: layout.liveTexts = item; break;
        case kMimicLiveObjects: layout.liveObjects = item; break;
        case kMimicLiveFramed: layout.liveFramed = item; break;
        default: break;
        }
    }
    // Comes last, when the picture, the character table and the objects have been read in whatever
    // order they were listed.
    layout.RecognizeSymbols();
    return true;
}

// Tries again every millisecond and returns only with the page held, unlike the single try in
// Poll.
CMimicGroup::PageLock CMimicGroup::WaitForPageLock()
{
    // Drawing holds the page only briefly; a read that holds it lets a refused drawing in at its
    // next pause between two items, so the swap asks as a drawing does.
    PageLock lock = LockPageForDrawing();
    while (!lock.owns_lock()) {
        platform::SleepMs(kPageWaitSliceMs);
        lock = LockPageForDrawing();
    }
    return lock;
}

// Replaces the model whole, carrying over what belongs to the user rather than to the relay: the
// selection in the picker and in the palette. The old model leaves with the parameter.
void CMimicGroup::SwapIn(std::unique_ptr<Model> model)
{
    const PageLock lock = WaitForPageLock();
    // The picker's selection outlives a new table.
    if (m_model->charSet.GetSelectedCode() == 0)
        model->charSet.ClearSelection();
    model->library.SetSelected(m_model->library.GetSelected());
    // The elements the mouse pointed at go with the old layout.
    m_hover = nullptr;
    m_dragging = false;
    // A model built without a picture leaves the title's present suffix alone.
    if (model->titleSuffix)
        SetTitleSuffix(*model->titleSuffix);
    m_model.swap(model);
}

// Builds aside without the page lock, which SwapIn takes only for the exchange. A failed build is
// swapped in too, as an empty layout, so that nothing of the old one stays on the page.
bool CMimicGroup::BuildLayout()
{
    auto model = std::make_unique<Model>();
    const bool valid = BuildInto(*model);
    if (!valid) {
        model->layout.Clear();
        ShowModelMessage(std::string(kLayoutErrorText));
    }
    const bool overfull = valid && model->layout.IsOverfull();
    if (overfull && !m_readOnly.load())
        ShowModelMessage(std::string(kOverfullText));
    SwapIn(std::move(model));
    // Set before m_valid, so that a layout turning valid is already marked read-only if it is
    // overfull.
    m_readOnly.store(overfull);
    m_valid.store(valid);
    return valid;
}

// Finds the target items by reading the pairs again, with the same checks as the build. Objects go
// to their items by number, framed objects by their order.
int CMimicGroup::StoreLayout()
{
    if (!m_valid.load() || m_readOnly.load())
        return 0;
    std::vector<Pair> pairs;
    if (!ReadPairs(pairs))
        return 0;
    CMimicLayout& layout = m_model->layout;
    // Pictures go first because storing one can fail; the return then comes before any object or
    // framed item has been written.
    for (const Pair& pair : pairs) {
        if (pair.kind == kMimicPicture) {
            if (!layout.StorePicture(*GetParam(pair.first)))
                return 0;
            FormatPictureCapacity(GetParam(pair.first));
        }
    }
    for (const Pair& pair : pairs) {
        if (pair.kind == kMimicObjects) {
            // Each object is offered number k until one takes it. A number that no object takes is
            // stored as not shown, so an object deleted in the editor does not live on in its
            // item.
            for (int k = 1; k <= pair.count; ++k) {
                CParameter& parameter = *GetParam(pair.first + k - 1);
                bool stored = false;
                for (const auto& object : layout.Objects()) {
                    if (object && object->StoreByNumber(k, parameter, 0, 0)) {
                        stored = true;
                        break;
                    }
                }
                if (!stored)
                    StoreMimicElement(parameter, 0, 0, false);
            }
        } else if (pair.kind == kMimicFramedObjects) {
            const MimicSlots& framed = layout.FramedObjects();
            for (int n = 0; n < pair.count; ++n) {
                CParameter& parameter = *GetParam(pair.first + n);
                // Slot n belongs to the pair's item n. The pair may list more items than there are
                // slots, and a slot may be empty; both end as a null object and an item stored as
                // not shown.
                const auto* object = n < CMimicLayout::kFramedSlots && n < static_cast<int>(framed.size())
                                         ? static_cast<const CMimicObject*>(framed[static_cast<std::size_t>(n)].get())
                                         : nullptr;
                if (object != nullptr)
                    object->StoreToParameter(parameter, 0, 0);
                else
                    StoreMimicElement(parameter, 0, 0, false);
            }
        }
    }
    // Reached only after a full store; the early returns leave the edits marked as pending.
    m_edited = false;
    return 1;
}

int CMimicGroup::PictureCapacityPercent(const CParameter* picture)
{
    int n = 1;
    int index = 0;
    if (picture != nullptr) {
        n = MimicValueLines(*picture);
        index = n;
        // The picture is made of triples, so the end mark is looked for only at the first line of
        // each.
        for (int i = 0; i < n; i += 3) {
            if (picture->GetValueInt(i) == CMimicLayout::kEndOfPicture) {
                index = i;
                break;
            }
        }
    }
    // A picture item the relay gave no value lines holds nothing of the display.
    if (n <= 0)
        return 0;
    return (n / 2 + 100 * index) / n;
}

std::string CMimicGroup::PictureCapacitySuffix(const CParameter* picture)
{
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "[%d%%]", PictureCapacityPercent(picture));
    return suffix;
}

void CMimicGroup::FormatPictureCapacity(const CParameter* picture)
{
    SetTitleSuffix(PictureCapacitySuffix(picture));
}

// Objects and characters find their state by number in the same live item; framed objects have no
// numbers and take theirs by order. Without a live item the states stay as they are, which lets
// the editor cycle them by hand.
void CMimicGroup::ApplyLiveStates(Model& model)
{
    CMimicLayout& layout = model.layout;
    if (layout.liveObjects != nullptr) {
        CMimicItem::ApplyStatesByNumber(layout.Objects(), LiveValues(layout.liveObjects));
        CMimicItem::ApplyStatesByNumber(layout.Characters(), LiveValues(layout.liveObjects));
    }
    if (layout.liveFramed != nullptr)
        CMimicItem::ApplyStatesInOrder(layout.FramedObjects(), LiveValues(layout.liveFramed));
}

bool CMimicGroup::WithModel(const std::function<void(Model& model)>& use)
{
    return DrawUnderPageLock([&] { use(*m_model); });
}

// Characters are drawn first, so that objects and then framed objects lie over them.
bool CMimicGroup::DrawLayout(platform::CCanvas& canvas, platform::Point origin, int scale)
{
    return WithModel([&](Model& model) {
        ApplyLiveStates(model);
        const CMimicLayout& layout = model.layout;
        CMimicItem::DrawAll(layout.Characters(), canvas, model.charSet, origin, scale);
        CMimicItem::DrawAll(layout.Objects(), canvas, model.charSet, origin, scale);
        CMimicItem::DrawAll(layout.FramedObjects(), canvas, model.charSet, origin, scale);
    });
}

// Reads the live items without waiting for anyone: if the page or the port is taken, the poll is
// given up with 0 and left to the next one. The page lock is taken before the port lock.
int CMimicGroup::Poll(CComPort* port, CProgressLogDlg* progress)
{
    if (port == nullptr)
        return 0;
    PageLock pageLock = TryPageLock();
    if (!pageLock.owns_lock())
        return 0;
    const CMimicLayout& layout = m_model->layout;
    // The pointers are copied out while the page is held, so the loop below does not look at the
    // layout again after letting a drawing in.
    CParameter* const live[] = {layout.liveTexts, layout.liveObjects, layout.liveFramed};
    if (live[0] == nullptr && live[1] == nullptr && live[2] == nullptr)
        return 0;
    platform::CSingleLock portLock(&port->PortLock());
    if (!portLock.Lock(0))
        return 0;
    bool read = false;
    for (CParameter* item : live) {
        // A drawing refused meanwhile gets its turn between two items.
        LetDrawingIn(pageLock);
        if (item != nullptr && item->ReadValue(port, kPollMask, progress))
            read = true;
    }
    return read ? 1 : 0;
}

// A poll goes its own way and leaves the layout in place. Any other refresh clears m_valid while
// the items change, so that page drawing and mouse input stay off a layout whose items are half
// read. If the base refresh fails, the old layout and its validity remain.
int CMimicGroup::Refresh(CComPort* port, CProgressLogDlg* progress, bool descriptionsInstead, uint32_t mask)
{
    if (mask == kPollMask)
        return Poll(port, progress);
    // The base refresh holds the page for each item and lets drawing in between; the new layout
    // is swapped in under the page lock.
    const bool wasValid = m_valid.exchange(false);
    if (CParamGroup::Refresh(port, progress, descriptionsInstead, mask) == 0) {
        m_valid.store(wasValid);
        return 0;
    }
    // The refresh counts as done even if the items read give no valid layout; IsLayoutValid tells
    // that.
    BuildLayout();
    return 1;
}

// The layout is rebuilt even after a failed read, since items may have changed by then; the result
// is that of the read alone.
bool CMimicGroup::ReadParamInfos(CComPort* port, CProgressLogDlg* progress)
{
    const bool result = CParamGroup::ReadParamInfos(port, progress);
    BuildLayout();
    return result;
}

bool CMimicGroup::WriteChanges(CComPort* port, CProgressLogDlg* progress, int mode, CChangeLog* changeLog)
{
    return WriteToDevice(port, progress, mode, changeLog);
}

// The base group writes the items, not the layout, so edits are stored into them first. A mode
// other than kWriteModeChanged stores in any case and goes to the base without asking whether a
// value has changed.
bool CMimicGroup::WriteToDevice(CComPort* port, CProgressLogDlg* progress, int mode, CChangeLog* changeLog)
{
    mode |= m_forceWrite;
    if (m_edited || mode != kWriteModeChanged)
        StoreLayout();
    if (mode != kWriteModeChanged) {
        const bool written = CParamGroup::WriteChanges(port, progress, mode, changeLog);
        m_forceWrite = 0;
        return written;
    }
    // Nothing to write is no failure.
    if (!IsAnyValueChanged())
        return true;
    return CParamGroup::WriteChanges(port, progress, mode, changeLog);
}

int CMimicGroup::CompareSettings(CComPort* port, CProgressLogDlg* progress, uint32_t readMask, uint32_t writeMask,
                                 CCompareResultGroup* result)
{
    return CompareWithDevice(port, progress, readMask, writeMask, result);
}

int CMimicGroup::CompareWithDevice(CComPort* port, CProgressLogDlg* progress, uint32_t readMask, uint32_t writeMask,
                                   CCompareResultGroup* result)
{
    // Every item as the plain group compares them; the whole mimic is one row of the result.
    const int flags = CParamGroup::CompareSettings(port, progress, readMask, writeMask, nullptr);
    // The flags go back unchanged, and a caller that wants only them may pass a null result.
    if ((flags & kCompareDifferent) != 0 && result != nullptr)
        result->AddDifference(GetDescription(), "");
    return flags;
}

// The store's result does not matter here: with an invalid or read-only layout the items keep the
// values they have, and those are saved.
bool CMimicGroup::SaveToDocument(CSettingsTextFile& file)
{
    StoreLayout();
    return CParamGroup::SaveToDocument(file);
}

// A failed load leaves the present layout standing. Once loaded, the document counts as read even
// if its items give no valid layout.
bool CMimicGroup::LoadFromDocument(CSettingsTextFile& file)
{
    if (!CParamGroup::LoadFromDocument(file))
        return false;
    BuildLayout();
    return true;
}

// The registry gets a factory, which makes a new group at each call.
void RegisterMimicGroup(CGroupTypeRegistry& registry)
{
    registry.Register("CMimicGroup", [] { return std::make_unique<CMimicGroup>(); }, {CMimicGroup::kGroupType});
}
