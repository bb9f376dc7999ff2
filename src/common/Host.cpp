/*
 * Keeps the installed host in one atomic pointer, with a static silent host as fallback.
 */
#include "common/Host.h"

#include <atomic>

namespace {
CSilentHost g_silent;
std::atomic<IHost*> g_host{nullptr};
} // namespace

IHost& IHost::Current()
{
    IHost* host = g_host.load();
    return host != nullptr ? *host : g_silent;
}

void IHost::SetCurrent(IHost* host)
{
    g_host.store(host);
}
