#pragma once
// How code below the application asks the communication worker thread for a job: by signalling
// the worker's event of that request. The worker installs its own while it runs; until then, and
// in headless runs, a request goes nowhere.

#include "shell/CommEvent.h"

namespace shell {

class IWorkerRequests {
public:
    // The requests in use; never null.
    static IWorkerRequests& Current();
    // Installs them (null: back to the default). The caller keeps them alive while installed.
    static void SetCurrent(IWorkerRequests* requests);

    virtual ~IWorkerRequests() = default;

    // Signals the event of `event`; may be called from any thread.
    virtual void Signal(CommEvent event) = 0;
};

class CNoWorker : public IWorkerRequests {
public:
    void Signal(CommEvent) override {}
};

} // namespace shell
