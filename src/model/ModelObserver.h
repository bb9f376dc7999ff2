#pragma once
// What a view, the communication worker or any other holder of model pointers learns when the
// model changes under it: the device tells its observers before it deletes items or groups (a
// menu reload, a rebuilt item table, folding, clearing) and after it has linked the model again.
// The calls come on the thread that changes the model, with the device's observer list locked:
// an observer forgets or marks what it held, and neither registers nor unregisters from the call.
// A holder that only needs to know whether anything changed compares CDevice::Generation().

#include <vector>

class CParamGroup;
class CParameter;

class IModelObserver {
public:
    virtual ~IModelObserver() = default;

    // These items of `group` are about to be deleted.
    virtual void OnItemsRemoved(const CParamGroup& group, const std::vector<const CParameter*>& items) = 0;
    // The group is about to be deleted; its items have been reported already.
    virtual void OnGroupRemoved(const CParamGroup& group) = 0;
    // The links between items (twins, conditions, shared attributes) were made again.
    virtual void OnModelRelinked() {}
    // The user (on a page, through a plugin, with an editor) changed values of the model.
    virtual void OnValuesEdited() {}
    // The device itself is going; nothing of it may be used afterwards.
    virtual void OnDeviceDestroyed() {}
};
