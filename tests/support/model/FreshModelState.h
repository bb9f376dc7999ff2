#pragma once
// The program-wide state of the device model as a new program has it, from where this object is
// made until it goes; with the access state too where a test asks for both.

#include "FreshAccessState.h"

class FreshDeviceModelState {
public:
    FreshDeviceModelState();
    ~FreshDeviceModelState();
    FreshDeviceModelState(const FreshDeviceModelState&) = delete;
    FreshDeviceModelState& operator=(const FreshDeviceModelState&) = delete;
};

// Both: what a test that reads a relay into a model starts and ends with.
struct FreshModelState {
    // Both as a new program has them again, as when a test starts the program's next run.
    void Renew();

    FreshAccessState access;
    FreshDeviceModelState model;
};
