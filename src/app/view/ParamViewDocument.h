#pragma once
// What the parameter view needs of the document it shows: the device model and its current
// group, and the marks an edit leaves on the document. The settings document implements it;
// until it does, the frame (or a test) hands the view a small one of its own.

class CDevice;

class IParamViewDocument {
public:
    virtual ~IParamViewDocument() = default;

    // The device model; none while the document has none.
    virtual CDevice* GetDevice() const = 0;
    // The index of the group the view shows; below 0 for none.
    virtual int GetCurrentGroupIndex() const = 0;
    // A page edit changed the model.
    virtual void SetModified() = 0;
    // The user did something on the page now (the idle disconnect counts from it).
    virtual void TouchUserActivity() = 0;
};
