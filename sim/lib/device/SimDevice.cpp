/*
 * Looks up items by exact name with a linear search, adds them under unique names, and hands out
 * queued information lines.
 */
#include "device/SimDevice.h"

#include <algorithm>

namespace sim {

namespace {

template <class Items>
auto Find(Items& items, std::string_view name) -> decltype(&items.front())
{
    const auto it = std::find_if(items.begin(), items.end(), [name](const CSimItem& i) { return i.name == name; });
    return it == items.end() ? nullptr : &*it;
}

} // namespace

CSimItem* CSimDevice::FindItem(std::string_view name)
{
    return Find(m_items, name);
}

const CSimItem* CSimDevice::FindItem(std::string_view name) const
{
    return Find(m_items, name);
}

bool CSimDevice::AddItem(CSimItem item)
{
    if (FindItem(item.name) != nullptr)
        return false;
    // Growing the vector may move the items, so pointers from earlier FindItem calls must not be
    // used afterwards.
    m_items.push_back(std::move(item));
    return true;
}

std::vector<std::string> CSimDevice::TakeInfoLines()
{
    std::vector<std::string> lines(m_infoLines.begin(), m_infoLines.end());
    // Emptying the queue makes each line go out once.
    m_infoLines.clear();
    return lines;
}

} // namespace sim
