#pragma once
// A pointer to one item that knows when the item is deleted: a view's edited item, the worker's
// item being written, a plugin's item. Get() gives none from the moment the device is about to
// delete the item (or is itself going), so the holder never reaches a deleted item. May be read
// on one thread while the model changes on another; using the item itself still takes the locks
// the model's reads and writes take.

#include "model/ModelObserver.h"

#include <atomic>

class CDevice;

class CItemRef : public IModelObserver {
public:
    CItemRef(CDevice& device, CParameter* item);
    ~CItemRef() override;
    CItemRef(const CItemRef&) = delete;
    CItemRef& operator=(const CItemRef&) = delete;

    CParameter* Get() const { return m_item.load(); }
    explicit operator bool() const { return Get() != nullptr; }

    void OnItemsRemoved(const CParamGroup& group, const std::vector<const CParameter*>& items) override;
    void OnGroupRemoved(const CParamGroup& group) override;
    void OnDeviceDestroyed() override;

private:
    std::atomic<CDevice*> m_device;
    std::atomic<CParameter*> m_item;
};
