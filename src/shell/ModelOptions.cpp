/*
 * Hands out the installed model options or, while none are installed, an adapter that answers from
 * the profile's program options.
 */
#include "shell/ModelOptions.h"

#include "shell/ProgramOptions.h"

#include <atomic>

namespace shell {
namespace {

// Keeps no copy: each call asks ProgramOptions::Current() again, and a nonzero number counts as
// true. The leading :: names the global ProgramOptions, apart from the function
// shell::ProgramOptions that the included header declares.
class CProfileModelOptions : public IModelOptions {
public:
    bool InitReadFaultLogs() const override { return ::ProgramOptions::Current().initReadFaultLogs != 0; }
    bool InitReadEvents() const override { return ::ProgramOptions::Current().initReadEvents != 0; }
    bool RefreshFaultLogs() const override { return ::ProgramOptions::Current().refreshFaultLogs != 0; }
    bool FolderViewEnabled() const override { return ::ProgramOptions::Current().enableFolderView != 0; }
    bool EventsLogEnabled() const override { return ::ProgramOptions::Current().eventsLogEnable != 0; }
    std::u16string EventsLogPath() const override { return ::ProgramOptions::Current().eventsLogPath.toStdU16String(); }
};

const CProfileModelOptions kProfileOptions;
std::atomic<const IModelOptions*> g_options{nullptr};

} // namespace

const IModelOptions& IModelOptions::Current()
{
    const IModelOptions* options = g_options.load();
    return options != nullptr ? *options : kProfileOptions;
}

void IModelOptions::SetCurrent(const IModelOptions* options)
{
    g_options.store(options);
}

} // namespace shell
