/*
 * Resets the shared device model state at both ends of the guard's life; Renew resets it and the
 * access state in between.
 */
#include "FreshModelState.h"

#include "comm/AccessState.h"
#include "model/DeviceModelState.h"

FreshDeviceModelState::FreshDeviceModelState()
{
    CDeviceModelState::Current().Reset();
}

FreshDeviceModelState::~FreshDeviceModelState()
{
    CDeviceModelState::Current().Reset();
}

void FreshModelState::Renew()
{
    CAccessState::Current().Reset();
    CDeviceModelState::Current().Reset();
}
