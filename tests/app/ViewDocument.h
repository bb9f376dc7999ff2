#pragma once
// A document for the parameter view's tests: a device model, the current group and the marks an
// edit leaves.

#include "app/view/ParamViewDocument.h"
#include "model/Device.h"
#include "model/ParamGroup.h"

class CTestViewDocument : public IParamViewDocument {
public:
    CDevice* GetDevice() const override { return hasModel ? const_cast<CDevice*>(&device) : nullptr; }
    int GetCurrentGroupIndex() const override { return current; }
    void SetModified() override { ++modified; }
    void TouchUserActivity() override { ++touched; }

    CDevice device;
    bool hasModel = true;
    int current = 0;
    int modified = 0;
    int touched = 0;
};
