/*
 * Keeps one process-wide pointer to the installed receiver, atomic because requests may come from
 * one thread while another installs or removes it.
 */
#include "shell/WorkerRequests.h"

#include <atomic>

namespace shell {
namespace {

CNoWorker g_noWorker;
std::atomic<IWorkerRequests*> g_requests{nullptr};

} // namespace

IWorkerRequests& IWorkerRequests::Current()
{
    IWorkerRequests* requests = g_requests.load();
    return requests != nullptr ? *requests : g_noWorker;
}

void IWorkerRequests::SetCurrent(IWorkerRequests* requests)
{
    g_requests.store(requests);
}

} // namespace shell
