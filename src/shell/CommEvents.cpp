#include "shell/CommEvents.h"

namespace shell {

std::array<platform::CEvent, kCommEventCount>& CommEvents()
{
    static std::array<platform::CEvent, kCommEventCount> events;
    return events;
}

void SignalCommEvent(CommEvent event)
{
    if (event >= 0 && event < kCommEventCount)
        CommEvents()[static_cast<size_t>(event)].SetEvent();
}

} // namespace shell
