/*
 * Turns short lists of numbers and texts into parameter items, puts them into a mimic group inside
 * a device, and turns the resulting layout back into one comparable string. MimicFixture makes its
 * FakeHost the current host and adds the group, but builds no layout: a test calls BuildLayout
 * itself, then edits, stores or draws. After that it reads item values, change flags and host
 * messages through the fixture, or compares DescribeLayout texts taken before and after a step.
 */
#pragma once
// A device without a relay for the mimic group: item 0 a version, item 1 the layout pairs, then
// the items the test gives, in order; and a text of a layout (characters, objects with their
// numbers, states and parts, framed objects) to compare layouts with each other.

#include "groups/MimicFramedObject.h"
#include "groups/MimicGroup.h"

#include "../model/PageFixtures.h"
#include "FakeHost.h"

#include "model/Device.h"

#include <algorithm>
#include <string>
#include <vector>

// The order here is name, value, description, while AddRow takes the description before the value.
struct MimicItemSpec {
    std::string name;
    std::string value;
    std::string description;
};

inline std::string MimicLines(const std::vector<int>& values)
{
    std::vector<std::string> lines;
    for (int v : values)
        lines.push_back(std::to_string(v));
    return ValueLines(lines);
}

// A character table defining every code from 32 to 255 with one lit pixel.
inline std::string FullCharacterTable()
{
    std::vector<std::string> lines;
    for (int code = 32; code < 256; ++code)
        lines.push_back(std::to_string(code) + "=01:00:00:00:00:00");
    return ValueLines(lines);
}

// A picture item of `elements`, the triples first and 255 after them.
inline MimicItemSpec Picture(const std::vector<int>& triples, int elements = 60)
{
    std::vector<int> values = triples;
    // The larger of both sizes is taken, so a long list of triples is never cut. {10, 10, 65} with
    // the default 60 gives 3 numbers and 57 times 255, room for 20 triples.
    values.resize(static_cast<std::size_t>(std::max<int>(elements, static_cast<int>(triples.size()))), 255);
    return {"Picture", MimicLines(values), ""};
}

// The seven elements used by the tests are a first element that is 0 for an empty object slot,
// then x, y and four state codes. The description becomes the label of the object.
inline MimicItemSpec Object(int n, const std::vector<int>& elements, const std::string& description = "")
{
    return {"Obj" + std::to_string(n), MimicLines(elements), description};
}

// Numbers the items from `first`; a count of 0 gives an empty list.
inline std::vector<MimicItemSpec> NoObjects(int count, int first = 1)
{
    std::vector<MimicItemSpec> items;
    for (int n = first; n < first + count; ++n)
        items.push_back(Object(n, {0, 0, 0, 0, 0, 0, 0}));
    return items;
}

// `a` is a copy, so the caller's list stays as it was.
inline std::vector<MimicItemSpec> Join(std::vector<MimicItemSpec> a, const std::vector<MimicItemSpec>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The mimic group "Mimic": item 0 a version, item 1 the layout pairs, then `items` in order.
inline std::unique_ptr<CMimicGroup> MakeMimicGroup(const std::vector<int>& pairs, const std::vector<MimicItemSpec>& items)
{
    // The order of the rows matters, because the layout pairs hand out the items after item 1 in
    // sequence. The first entry of `items` is therefore GetParam(2), the second GetParam(3).
    auto group = std::make_unique<CMimicGroup>();
    group->SetName("Mimic");
    group->SetDescription("Mimic");
    AddRow(*group, "MimicVersion", "", "1");
    AddRow(*group, "MimicLayout", "", MimicLines(pairs));
    for (const MimicItemSpec& item : items)
        AddRow(*group, item.name, item.description, item.value);
    return group;
}

// The device owns the group and `mimic` only points into it. The fixture can't be copied because
// the host's address is registered globally; a second fixture made while the first lives takes
// over as current host.
struct MimicFixture {
    CDevice device;
    CMimicGroup* mimic = nullptr;
    FakeHost host;

    MimicFixture(const std::vector<int>& pairs, const std::vector<MimicItemSpec>& items)
    {
        IHost::SetCurrent(&host);
        mimic = static_cast<CMimicGroup*>(device.AddGroup(MakeMimicGroup(pairs, items)));
    }
    // Runs before the members are destroyed, so no pointer to `host` is left behind when it goes,
    // and the device is torn down without a current host.
    ~MimicFixture() { IHost::SetCurrent(nullptr); }
    MimicFixture(const MimicFixture&) = delete;
    MimicFixture& operator=(const MimicFixture&) = delete;

    CParameter& Item(int index) { return *mimic->GetParam(index); }
    std::vector<int> Values(int index)
    {
        std::vector<int> values;
        const int lines = MimicValueLines(Item(index));
        for (int i = 0; i < lines; ++i)
            values.push_back(Item(index).GetValueInt(i));
        return values;
    }
    // Meant for after StoreLayout: true as soon as one item of the group carries the changed flag.
    bool AnyChanged() const
    {
        for (const auto& item : mimic->Items()) {
            if (item->TestWriteFlags(kWriteChanged))
                return true;
        }
        return false;
    }
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> texts;
        for (const auto& message : host.Messages())
            texts.push_back(message.text);
        return texts;
    }
};

// Leaves out a code of 0, a number of 0 and an empty part list. Parts are described by recursion,
// and their positions are relative to the parent: A at (10, 20) with B six pixels to its right
// reads "10,20 c65 k1 [6,0 c66; ]".
inline std::string DescribeElement(const CMimicItem& element)
{
    std::string text = std::to_string(element.x) + "," + std::to_string(element.y);
    if (element.code != 0)
        text += " c" + std::to_string(element.code);
    if (element.IsObject()) {
        const auto& object = static_cast<const CMimicObject&>(element);
        if (object.number != 0)
            text += " n" + std::to_string(object.number);
        if (object.IsObjectPart())
            text += " s" + std::to_string(object.states[0]) + "/" + std::to_string(object.states[1]) + "/" +
                    std::to_string(object.states[2]) + "/" + std::to_string(object.states[3]) + " @" +
                    std::to_string(object.state);
        text += " k" + std::to_string(object.kind);
        if (!object.parts.empty()) {
            text += " [";
            for (const auto& part : object.parts)
                text += DescribeElement(*part) + "; ";
            text += "]";
        }
    }
    return text;
}

inline std::string DescribeSlots(const MimicSlots& slots)
{
    std::string text;
    // Empty slots are passed over without a mark, so the text shows the order of the elements but
    // not their slot indexes.
    for (const auto& element : slots) {
        if (element)
            text += DescribeElement(*element) + " | ";
    }
    return text;
}

inline std::string DescribeLayout(CMimicGroup& group)
{
    std::string text;
    group.WithModel([&](CMimicGroup::Model& model) {
        text = "chars: " + DescribeSlots(model.layout.Characters()) + "\nobjects: " +
               DescribeSlots(model.layout.Objects()) + "\nframed: " + DescribeSlots(model.layout.FramedObjects());
    });
    return text;
}
