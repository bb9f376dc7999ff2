#include "shell/FrameServices.h"

#include <atomic>

namespace shell {
namespace {

CNoFrame g_noFrame;
std::atomic<IFrameServices*> g_services{nullptr};

} // namespace

IFrameServices& FrameServices()
{
    IFrameServices* services = g_services.load();
    return services != nullptr ? *services : g_noFrame;
}

void SetFrameServices(IFrameServices* services)
{
    g_services.store(services);
}

} // namespace shell
