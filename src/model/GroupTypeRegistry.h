#pragma once
// The one table from group type, and from class name, to the class that makes a group: the
// device's menu reading makes its groups by the type of their menu line and info, settings
// documents by their ViewType, and the old archive by the class names of its records. The model
// registers its own classes (RegisterModelGroupTypes); the special groups register theirs the same
// way, each by an explicit call that the program's start-up and every test make.
//
// A type whose class is not registered yet is made as a plain group that keeps its type; the
// reading code says so in the progress window.
//
// The display items of the pages that a special group owns (the matrix grid of marker 33) are
// made through the same table, by their marker code.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CDevice;
class CParamDisplayItem;
class CParamGroup;

class CGroupTypeRegistry {
public:
    using Factory = std::function<std::unique_ptr<CParamGroup>()>;
    // A display item for a page of the device's groups.
    using DisplayFactory = std::function<std::unique_ptr<CParamDisplayItem>(const CDevice* device)>;

    static CGroupTypeRegistry& Instance();

    // The class `className` makes groups of these types (none: only by its name). Registering a
    // name or type again replaces what was there.
    void Register(std::string className, Factory factory, std::vector<int32_t> types = {});
    // The class of the display item of a marker code; again replaces.
    void RegisterDisplayItem(int32_t marker, DisplayFactory factory);
    // Back to an empty table.
    void Clear();

    // A new group of the class registered for the type, or none.
    std::unique_ptr<CParamGroup> MakeForType(int32_t type) const;
    // A new group of the class of that name, or none.
    std::unique_ptr<CParamGroup> MakeForClass(std::string_view className) const;
    bool IsRegistered(int32_t type) const;
    // A new display item of the class registered for the marker, or none.
    std::unique_ptr<CParamDisplayItem> MakeDisplayItem(int32_t marker, const CDevice* device) const;

    // The class that the group-type table (GroupType.h) names for a type whose groups have a
    // class of their own; none for the types of plain groups.
    static std::optional<std::string_view> SubclassOf(int32_t type);
    // The types of that table whose class is not registered, for the README's list.
    std::vector<int32_t> UnbuiltTypes() const;

private:
    CGroupTypeRegistry() = default;

    mutable std::mutex m_mutex;
    std::map<std::string, Factory, std::less<>> m_byClass;
    std::map<int32_t, std::string> m_classOfType;
    std::map<int32_t, DisplayFactory> m_displayItems;
};

// The model's own group classes: CParamGroup (the plain group of types 0, 9, 33 and 34) and
// CSubGroup (by name only).
void RegisterModelGroupTypes(CGroupTypeRegistry& registry = CGroupTypeRegistry::Instance());
