/*
 * Observes the device from construction to destruction and clears its atomic pointers when the
 * device reports a removal or its own end.
 */
#include "model/ItemRef.h"

#include "model/Device.h"

#include <algorithm>

CItemRef::CItemRef(CDevice& device, CParameter* item) : m_device(&device), m_item(item)
{
    device.AddObserver(this);
}

CItemRef::~CItemRef()
{
    // Null once OnDeviceDestroyed has run, so a device that is gone is not called.
    if (CDevice* device = m_device.load())
        device->RemoveObserver(this);
}

void CItemRef::OnItemsRemoved(const CParamGroup&, const std::vector<const CParameter*>& items)
{
    const CParameter* held = m_item.load();
    if (held != nullptr && std::find(items.begin(), items.end(), held) != items.end())
        m_item.store(nullptr);
}

void CItemRef::OnGroupRemoved(const CParamGroup&)
{
    // The group's items were reported one by one before it.
}

void CItemRef::OnDeviceDestroyed()
{
    m_item.store(nullptr);
    m_device.store(nullptr);
}
