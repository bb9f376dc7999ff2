/*
 * Keeps one program-wide ProgramContext behind a mutex and answers questions about debug mode and
 * the temporary folder. Current returns a copy and SetCurrent replaces the whole context, both
 * under the lock, so no caller holds a reference into the shared one. The temporary folder is
 * looked up at each call and not kept.
 */
#include "common/ProgramContext.h"

#include "platform/ProgramFiles.h"
#include "platform/Profile.h"

#include <mutex>

namespace {

struct SharedContext {
    std::mutex mutex;
    ProgramContext context;
};

SharedContext& Shared()
{
    // Built once at the first call, even when threads race for it, and so ready whatever order
    // static objects start in.
    static SharedContext shared;
    return shared;
}

bool EndsWith(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

} // namespace

bool ProgramContext::IsDebugMode() const
{
    // Six is the length of "_debug", so something must stand before the ending.
    const bool debugName = programName.size() > 6 && (EndsWith(programName, "_debug") || EndsWith(programName, "_DEBUG"));
    return debugName || HasWholeWordOption(commandLine, "-debug");
}

ProgramContext ProgramContext::Current()
{
    SharedContext& s = Shared();
    std::lock_guard lock(s.mutex);
    return s.context;
}

void ProgramContext::SetCurrent(ProgramContext context)
{
    SharedContext& s = Shared();
    std::lock_guard lock(s.mutex);
    s.context = std::move(context);
}

bool HasWholeWordOption(std::string_view commandLine, std::string_view option)
{
    if (option.empty())
        return false;
    const size_t at = commandLine.find(option);
    if (at == std::string_view::npos)
        return false;
    const size_t after = at + option.size();
    return after == commandLine.size() || commandLine[after] == ' ';
}

QString DefaultTempPath()
{
    return platform::CProgramFiles::UserDataFolder() + "/Temp";
}

QString GetTempPathSetting()
{
    const platform::CProfile* profile = platform::CProfile::Current();
    const QString value = profile != nullptr ? profile->GetString("Settings", "TempPath") : QString();
    // An empty setting counts as not set.
    return value.isEmpty() ? DefaultTempPath() : value;
}
