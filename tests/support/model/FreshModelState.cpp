#include "FreshModelState.h"

#include "model/DeviceModelState.h"

FreshDeviceModelState::FreshDeviceModelState()
{
    CDeviceModelState::Current().Reset();
}

FreshDeviceModelState::~FreshDeviceModelState()
{
    CDeviceModelState::Current().Reset();
}
