/*
 * Turns the items of a mimic picture into elements in slot arrays and flattens them into triples
 * again. LoadPicture places single characters and joins neighbours on a row into text runs, while
 * the Add methods read objects, framed objects and measurement lines. RecognizeSymbols then
 * replaces groups of characters and objects by instances of library symbols, so it needs both
 * arrays filled and a library set through SetContext. The arrays own their elements: merging
 * destroys the originals, and whatever is still needed from them is copied first. StorePicture
 * writes back what PictureTriples collects.
 */
#include "groups/MimicLayout.h"

#include "groups/MimicFramedObject.h"
#include "groups/MimicSymbolLibrary.h"

#include "common/Utf8.h"
#include "model/DeviceText.h"
#include "model/Parameter.h"

#include <algorithm>

namespace {

constexpr int kRunStep = CMimicItem::kCellWidth;

bool IsRunCharacter(const CMimicItem* element)
{
    // A finished text run is itself an object and fails this test, so later merge passes leave it
    // alone.
    return element != nullptr && !element->IsObject() && element->code >= CMimicLayout::kFirstPrintable &&
           element->code <= CMimicLayout::kLastRunCharacter;
}

// The slot of the run character at (x, y), or -1.
int RunCharacterAt(const MimicSlots& slots, int x, int y)
{
    // Positions are compared as int: a neighbour sought at 127 + 6 = 133 is not found rather than
    // wrapping to a negative place. Of two characters at one place, the lower slot wins.
    for (std::size_t i = 0; i < slots.size(); ++i) {
        if (IsRunCharacter(slots[i].get()) && slots[i]->x == x && slots[i]->y == y)
            return static_cast<int>(i);
    }
    return -1;
}

void Remove(MimicSlots& slots, const CMimicItem* element)
{
    // Emptying the slot destroys the element, so `element` must not be dereferenced afterwards. An
    // array that does not hold it stays unchanged.
    for (auto& slot : slots) {
        if (slot.get() == element)
            slot.reset();
    }
}

// The main element of a symbol against a candidate at any position: a glyph main element matches
// a plain character of its code, an object main element a plain object part of its state glyphs.
bool MainMatches(const CMimicObject& symbol, const CMimicItem& candidate)
{
    // Text runs and instances with parts are passed over, so no symbol is built from another one.
    if (candidate.HasParts())
        return false;
    if (symbol.code != 0)
        return !candidate.IsObject() && candidate.code == symbol.code;
    if (!candidate.IsObject())
        return false;
    const auto& object = static_cast<const CMimicObject&>(candidate);
    return object.IsObjectPart() && object.states == symbol.states;
}

// The instance's elements in the order the match found them: the main element, then the parts.
void ElementsInOrder(CMimicObject& instance, std::vector<CMimicItem*>& out)
{
    out.push_back(&instance);
    for (const auto& part : instance.parts)
        out.push_back(part.get());
}

// The label of a description: its "$XX" escapes replaced; the bytes they give are Latin-1 where
// they make no UTF-8 character, so that the label stays UTF-8.
std::string LabelOf(const CParameter& parameter)
{
    std::string text = parameter.GetDescription();
    UnescapeHexPairs(text);
    std::string label;
    for (std::size_t i = 0; i < text.size();) {
        const std::optional<Utf8Char> c = PeekUtf8Char(text, i);
        // A lone byte E9 from "$E9" is not a complete character and becomes C3 A9, while a C3 A9
        // pair is copied as it stands. Either way i moves on, so the loop ends.
        if (c && HasContinuationBytes(text, i, *c)) {
            label.append(text, i, c->length);
            i += c->length;
        } else {
            AppendUtf8(label, static_cast<unsigned char>(text[i]));
            ++i;
        }
    }
    return label;
}

} // namespace

CMimicLayout::CMimicLayout()
{
    Clear();
}

void CMimicLayout::Clear()
{
    m_characters.clear();
    // All slots exist from the start, empty, so PlaceElement grows an array only once every slot
    // is used.
    m_characters.resize(kCharacterSlots);
    m_objects.clear();
    m_objects.resize(kObjectSlots);
    m_framed.clear();
    m_framed.resize(kFramedSlots);
    m_measurements.clear();
    textItem = liveTexts = liveObjects = liveFramed = nullptr;
    objectParameterCount = 0;
    // These point at elements that the lines above may just have destroyed. The context and
    // display size are kept.
    selected = editing = nullptr;
    m_overfull = false;
}

void CMimicLayout::SetContext(const CDisplayCharSet* charSet, const CMimicSymbolLibrary* library)
{
    // Both are borrowed pointers and must outlive their use here; without a library
    // RecognizeSymbols does nothing.
    m_charSet = charSet;
    m_library = library;
}

void CMimicLayout::SetDisplaySize(int width, int height)
{
    m_width = width;
    m_height = height;
}

void CMimicLayout::PlaceElement(MimicSlots& slots, int capacity, std::unique_ptr<CMimicItem> element)
{
    for (auto& slot : slots) {
        if (!slot) {
            slot = std::move(element);
            return;
        }
    }
    // The 201st character makes the array 201 long and sets the flag. It stays set when merging
    // later frees slots; Clear resets it.
    if (static_cast<int>(slots.size()) >= capacity)
        m_overfull = true;
    slots.push_back(std::move(element));
}

CMimicItem* CMimicLayout::CreateElement(MimicSlots& slots, int capacity, ElementType type)
{
    // Counting used slots instead of the array's size lets an erased slot be used again, and
    // refusing at capacity means this path does not make the layout overfull.
    const auto used = std::count_if(slots.begin(), slots.end(), [](const auto& slot) { return slot != nullptr; });
    if (used >= capacity)
        return nullptr;
    std::unique_ptr<CMimicItem> element;
    switch (type) {
    case ElementType::Character: element = std::make_unique<CMimicItem>(); break;
    case ElementType::Object: element = std::make_unique<CMimicObject>(); break;
    case ElementType::Framed: element = std::make_unique<CMimicFramedObject>(); break;
    }
    // Taken before the move, which leaves `element` null.
    CMimicItem* made = element.get();
    PlaceElement(slots, capacity, std::move(element));
    return made;
}

void CMimicLayout::LoadPicture(const CParameter& picture, int width, int height)
{
    const int elements = MimicValueLines(picture);
    // An incomplete triple at the end is ignored: seven elements give two triples.
    for (int i = 0; i + 2 < elements; i += 3) {
        const int32_t x = picture.GetValueInt(i);
        const int32_t y = picture.GetValueInt(i + 1);
        const int32_t code = picture.GetValueInt(i + 2);
        // The first triple that does not fit ends the picture; later ones are not read. Positions
        // are compared as unsigned bytes, so on a 128 pixel wide display the x of 255 in
        // StorePicture's filling already stops the loop.
        if ((x & 0xFF) >= width || (y & 0xFF) >= height || code < kFirstPrintable || code == kEndOfPicture)
            break;
        PlaceElement(m_characters, kCharacterSlots, std::make_unique<CMimicItem>(MimicPosition(x), MimicPosition(y), code));
    }
    MergeTextRuns();
}

std::vector<MimicTriple> CMimicLayout::PictureTriples() const
{
    std::vector<MimicTriple> triples;
    for (const auto& element : m_characters) {
        if (element)
            element->StoreGlyphs(triples, 0, 0);
    }
    // Characters come before objects whatever order the item had. Framed objects are not visited
    // and add no triples.
    for (const auto& element : m_objects) {
        if (element)
            element->StoreGlyphs(triples, 0, 0);
    }
    return triples;
}

bool CMimicLayout::StorePicture(CParameter& picture) const
{
    const std::vector<MimicTriple> triples = PictureTriples();
    const int elements = MimicValueLines(picture);
    // Checked before the first write, so a refusal leaves the item untouched. Ten triples need 30
    // elements; the item's element count is not extended.
    if (static_cast<int>(triples.size()) * 3 > elements)
        return false;
    int i = 0;
    for (const MimicTriple& t : triples) {
        StoreMimicElement(picture, i++, t.x, true);
        StoreMimicElement(picture, i++, t.y, true);
        StoreMimicElement(picture, i++, t.code, false);
    }
    // Overwrites what is left of a longer earlier picture, which LoadPicture would otherwise read
    // on into.
    for (; i < elements; ++i)
        StoreMimicElement(picture, i, kEndOfPicture, false);
    return true;
}

void CMimicLayout::AddObject(CParameter& parameter, int number)
{
    const int32_t kind = parameter.GetValueInt(0);
    // An item of kind 0 takes no slot. AddFramedObject has no such test and places its object
    // whatever the kind.
    if (kind == 0)
        return;
    auto object = std::make_unique<CMimicObject>();
    object->number = number;
    // The element points at the item and does not own it, so the item must outlive the element.
    object->parameter = &parameter;
    object->SetLabel(LabelOf(parameter));
    object->kind = kind;
    object->x = MimicPosition(parameter.GetValueInt(1));
    object->y = MimicPosition(parameter.GetValueInt(2));
    // Elements 0 to 2 hold the kind, x and y; the state glyphs follow from element 3.
    for (int s = 0; s < CMimicObject::kStates; ++s)
        object->states[static_cast<std::size_t>(s)] = parameter.GetValueInt(3 + s);
    PlaceElement(m_objects, kObjectSlots, std::move(object));
}

void CMimicLayout::AddFramedObject(CParameter& parameter)
{
    auto framed = std::make_unique<CMimicFramedObject>();
    framed->parameter = &parameter;
    framed->SetLabel(LabelOf(parameter));
    framed->kind = parameter.GetValueInt(0);
    framed->x = MimicPosition(parameter.GetValueInt(1));
    framed->y = MimicPosition(parameter.GetValueInt(2));
    for (int s = 0; s < CMimicObject::kStates; ++s)
        framed->states[static_cast<std::size_t>(s)] = parameter.GetValueInt(3 + s);
    PlaceElement(m_framed, kFramedSlots, std::move(framed));
}

void CMimicLayout::AddMeasurement(CParameter& item, int line)
{
    // Further lines are not shown; they are never stored from here either.
    if (static_cast<int>(m_measurements.size()) >= kMeasurementSlots)
        return;
    m_measurements.push_back({&item, line, Utf16ToUtf8(item.GetValue(line))});
}

std::unique_ptr<CMimicObject> CMimicLayout::CreateTextRun(const std::vector<const CMimicItem*>& characters)
{
    auto run = std::make_unique<CMimicObject>();
    if (characters.empty())
        return run;
    run->kind = 1;
    run->x = characters.front()->x;
    run->y = characters.front()->y;
    run->code = characters.front()->code;
    // The first character is the run itself, so parts begin at k = 1: "AB" at x = 12 gives a run
    // at 12 with code A and a part B at offset 6. Offsets must fit a signed byte, which allows 21
    // parts at most (21 * 6 = 126).
    for (std::size_t k = 1; k < characters.size() && k <= static_cast<std::size_t>(kMaxRunParts); ++k)
        run->AddPart(std::make_unique<CMimicItem>(static_cast<int>(k) * kRunStep, 0, characters[k]->code));
    return run;
}

int CMimicLayout::MergeRunsOnce()
{
    int made = 0;
    for (std::size_t i = 0; i < m_characters.size(); ++i) {
        const CMimicItem* first = m_characters[i].get();
        // A run begins at a character with none to its left.
        if (!IsRunCharacter(first) || RunCharacterAt(m_characters, first->x - kRunStep, first->y) >= 0)
            continue;
        std::vector<int> chain{static_cast<int>(i)};
        // The chain includes the first character, so it can grow to kMaxRunParts + 1 slots, just
        // what CreateTextRun takes without dropping any.
        while (chain.size() <= static_cast<std::size_t>(kMaxRunParts)) {
            const CMimicItem* last = m_characters[static_cast<std::size_t>(chain.back())].get();
            const int next = RunCharacterAt(m_characters, last->x + kRunStep, last->y);
            if (next < 0)
                break;
            chain.push_back(next);
        }
        // A single character stays a plain element, still available to symbols.
        if (chain.size() < 2)
            continue;
        std::vector<const CMimicItem*> characters;
        for (int slot : chain)
            characters.push_back(m_characters[static_cast<std::size_t>(slot)].get());
        // The run copies positions and codes, so it has to be built before the slots below are
        // emptied.
        std::unique_ptr<CMimicObject> run = CreateTextRun(characters);
        for (int slot : chain)
            m_characters[static_cast<std::size_t>(slot)].reset();
        // Slot i belongs to the chain and has just been emptied, so nothing else is overwritten.
        // Characters beyond the run have now lost their left neighbour and can begin a run of
        // their own: with 21 parts a run, a row of 30 becomes 22 and 8.
        m_characters[i] = std::move(run);
        ++made;
    }
    return made;
}

void CMimicLayout::MergeTextRuns()
{
    // A row longer than one run goes on as the next run in the next pass.
    while (MergeRunsOnce() > 0) {
    }
}

bool CMimicLayout::RecognizeAt(const CMimicObject& symbol, MimicSlots& slots, std::size_t i)
{
    CMimicItem* candidate = slots[i].get();
    // Starts with the main element, so that no part can match it again.
    std::vector<const CMimicItem*> matched{candidate};
    std::vector<bool> found(symbol.parts.size(), false);
    for (std::size_t p = 0; p < symbol.parts.size(); ++p) {
        const CMimicItem& part = *symbol.parts[p];
        // Part positions are offsets from the main element, wherever that stands in the picture.
        const platform::Point at{candidate->x + part.x, candidate->y + part.y};
        const CMimicItem* hit = MatchParts(part.IsObject() ? m_objects : m_characters, part, at, matched);
        if (hit != nullptr) {
            matched.push_back(hit);
            found[p] = true;
        } else if (part.required) {
            // Nothing has been changed yet, so giving up here leaves the layout as it was.
            return false;
        }
    }
    std::vector<int> numbers;
    // Numbers are gathered in match order, main element first, and CreateInstance hands them out
    // from the front of the queue.
    for (const CMimicItem* element : matched)
        element->CollectNumbers(numbers);
    std::deque<int> pending(numbers.begin(), numbers.end());
    std::unique_ptr<CMimicItem> made = symbol.CreateInstance(pending);
    if (!made)
        return false;
    auto& instance = static_cast<CMimicObject&>(*made);
    // The parts the picture does not hold stay out, so that storing gives the picture back.
    for (std::size_t p = symbol.parts.size(); p-- > 0;) {
        if (!found[p])
            instance.parts.erase(instance.parts.begin() + static_cast<std::ptrdiff_t>(p));
    }
    std::vector<CMimicItem*> elements;
    ElementsInOrder(instance, elements);
    // Both lists now run in step. If the second of three parts is missing, `matched` holds main,
    // first, third, and so does `elements`. The copy thus keeps the kind, state, item and label of
    // the object it replaces.
    for (std::size_t k = 0; k < elements.size() && k < matched.size(); ++k) {
        if (!elements[k]->IsObject() || !matched[k]->IsObject())
            continue;
        auto& to = static_cast<CMimicObject&>(*elements[k]);
        const auto& from = static_cast<const CMimicObject&>(*matched[k]);
        to.kind = from.kind;
        to.state = from.state;
        to.parameter = from.parameter;
        to.label = from.label;
    }
    // A plain character has no kind, so a symbol with a glyph as main element keeps the kind its
    // copy came with.
    instance.kind = candidate->IsObject() ? static_cast<const CMimicObject&>(*candidate).kind : instance.kind;
    instance.x = candidate->x;
    instance.y = candidate->y;
    // From here on `candidate` and the entries of `matched` are destroyed; only their addresses
    // are compared. Parts may come from either array, so both are searched.
    for (const CMimicItem* element : matched) {
        Remove(m_characters, element);
        Remove(m_objects, element);
    }
    // The same choice of array as in RecognizeSymbols. Slot i has just been freed there, so the
    // instance lands at i or before it.
    if (symbol.code != 0)
        PlaceElement(m_characters, kCharacterSlots, std::move(made));
    else
        PlaceElement(m_objects, kObjectSlots, std::move(made));
    // False when the main element alone matched: the instance then has no parts and might match
    // its own symbol again, so the caller must move on instead of retrying the slot.
    return matched.size() > 1;
}

void CMimicLayout::RecognizeSymbols()
{
    if (m_library == nullptr)
        return;
    // Library order is priority: an earlier symbol takes elements that a later one could also have
    // used.
    for (int s = 0; s < m_library->GetCount(); ++s) {
        const CMimicObject& symbol = m_library->GetSymbol(s);
        MimicSlots& slots = symbol.code != 0 ? m_characters : m_objects;
        std::size_t i = 0;
        // The size is read anew each time, as RecognizeAt places into this same array.
        while (i < slots.size()) {
            const CMimicItem* candidate = slots[i].get();
            if (candidate == nullptr || !MainMatches(symbol, *candidate)) {
                ++i;
                continue;
            }
            // Several elements matched: the slot may now hold another candidate.
            if (!RecognizeAt(symbol, slots, i))
                ++i;
        }
    }
}
