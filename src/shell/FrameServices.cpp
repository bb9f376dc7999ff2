/*
 * Hands out the installed frame services or the windowless default; the pointer is loaded once, so
 * test and use see the same object.
 */
#include "shell/FrameServices.h"

#include <atomic>

namespace shell {
namespace {

CNoFrame g_noFrame;
std::atomic<IFrameServices*> g_services{nullptr};

} // namespace

IFrameServices& IFrameServices::Current()
{
    IFrameServices* services = g_services.load();
    return services != nullptr ? *services : g_noFrame;
}

void IFrameServices::SetCurrent(IFrameServices* services)
{
    g_services.store(services);
}

} // namespace shell
