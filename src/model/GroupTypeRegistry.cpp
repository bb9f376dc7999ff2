/*
 * Maps group types and class names to factories, and display markers to factories of their own. A
 * type leads first to a class name and then to that name's factory, so several types share one
 * entry and replacing a class's factory changes them all. Registration has to come before the
 * making calls, which return null for anything unknown. One mutex guards the three maps, but
 * factories run outside it.
 */
#include "model/GroupTypeRegistry.h"

#include "model/CompareResultGroup.h"
#include "model/GroupType.h"
#include "model/ParamDisplayItem.h"
#include "model/ParamGroup.h"
#include "model/SubGroup.h"

#include <utility>

CGroupTypeRegistry& CGroupTypeRegistry::Instance()
{
    static CGroupTypeRegistry registry;
    return registry;
}

void CGroupTypeRegistry::Register(std::string className, Factory factory, std::vector<int32_t> types)
{
    std::lock_guard lock(m_mutex);
    // The name is copied for each type here, before it is moved into the class map below. Types
    // given to the same name by an earlier call stay linked to it.
    for (const int32_t type : types)
        m_classOfType[type] = className;
    m_byClass[std::move(className)] = std::move(factory);
}

void CGroupTypeRegistry::RegisterDisplayItem(int32_t marker, DisplayFactory factory)
{
    std::lock_guard lock(m_mutex);
    m_displayItems[marker] = std::move(factory);
}

void CGroupTypeRegistry::Clear()
{
    std::lock_guard lock(m_mutex);
    m_byClass.clear();
    m_classOfType.clear();
    m_displayItems.clear();
}

std::unique_ptr<CParamDisplayItem> CGroupTypeRegistry::MakeDisplayItem(int32_t marker, const CDevice* device) const
{
    // The factory is copied out and called after the lock is released, so it may use the registry
    // itself; the mutex is not recursive and would not allow that while held.
    DisplayFactory factory;
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_displayItems.find(marker);
        if (found == m_displayItems.end())
            return nullptr;
        factory = found->second;
    }
    // An empty std::function would throw when called, so it yields null instead.
    return factory ? factory(device) : nullptr;
}

std::unique_ptr<CParamGroup> CGroupTypeRegistry::MakeForType(int32_t type) const
{
    Factory factory;
    {
        std::lock_guard lock(m_mutex);
        // Type 34, for example, gives "CParamGroup" here, and that name gives the factory that
        // makes the plain group.
        const auto name = m_classOfType.find(type);
        if (name == m_classOfType.end())
            return nullptr;
        const auto found = m_byClass.find(name->second);
        if (found == m_byClass.end())
            return nullptr;
        factory = found->second;
    }
    return factory ? factory() : nullptr;
}

std::unique_ptr<CParamGroup> CGroupTypeRegistry::MakeForClass(std::string_view className) const
{
    Factory factory;
    {
        std::lock_guard lock(m_mutex);
        // The map's transparent comparison finds a string_view without building a std::string.
        const auto found = m_byClass.find(className);
        if (found == m_byClass.end())
            return nullptr;
        factory = found->second;
    }
    return factory ? factory() : nullptr;
}

bool CGroupTypeRegistry::IsRegistered(int32_t type) const
{
    std::lock_guard lock(m_mutex);
    const auto name = m_classOfType.find(type);
    return name != m_classOfType.end() && m_byClass.count(name->second) != 0;
}

// Reads the constant type table and not the registrations, so a class is named even before it is
// registered. The returned view points at a string literal and outlives the local entry.
std::optional<std::string_view> CGroupTypeRegistry::SubclassOf(int32_t type)
{
    if (const std::optional<GroupTypeClass> entry = FindGroupTypeClass(type))
        return entry->className;
    return std::nullopt;
}

std::vector<int32_t> CGroupTypeRegistry::UnbuiltTypes() const
{
    std::vector<int32_t> types;
    for (const GroupTypeClass& entry : GroupTypeClasses()) {
        // IsRegistered locks for each type, so this function must not hold the mutex around the
        // loop. With only the model's own classes registered, the list holds every table type
        // except 1000.
        if (!IsRegistered(entry.type))
            types.push_back(entry.type);
    }
    return types;
}

void RegisterModelGroupTypes(CGroupTypeRegistry& registry)
{
    registry.Register("CParamGroup", [] { return std::make_unique<CParamGroup>(); },
                      {kGroupTypePlain, kGroupTypePlainReadNow, kGroupTypePlainReadLater, kGroupTypeItemTable});
    // Without types, MakeForType cannot reach this class; only MakeForClass can.
    registry.Register("CSubGroup", [] { return std::make_unique<CSubGroup>(); });
    registry.Register("CCompareResultGroup", [] { return std::make_unique<CCompareResultGroup>(); },
                      {kGroupTypeCompareResult});
}
