#include "shell/ProgramOptions.h"

#include "common/ProgramContext.h"
#include "platform/Profile.h"

#include <QDir>

#include <array>

namespace {

// The values in the order the options dialog writes them, each with its member.
struct Key {
    const char* name;
    QString ProgramOptions::*text = nullptr;
    int ProgramOptions::*number = nullptr;
};

const std::array<Key, 19>& Keys()
{
    static const std::array<Key, 19> keys{{
        {"ContUpdate", nullptr, &ProgramOptions::contUpdate},
        {"DrawEdge", nullptr, &ProgramOptions::drawEdge},
        {"WriteAutom", nullptr, &ProgramOptions::writeAutom},
        {"ReadDRAutom", nullptr, &ProgramOptions::readDrAutom},
        {"PQDiagram", nullptr, &ProgramOptions::pqDiagram},
        {"QPDiagram", nullptr, &ProgramOptions::qpDiagram},
        {"EventsLogPath", &ProgramOptions::eventsLogPath},
        {"EventsLogEnable", nullptr, &ProgramOptions::eventsLogEnable},
        {"ChangesLogPath", &ProgramOptions::changesLogPath},
        {"ChangesLogEnable", nullptr, &ProgramOptions::changesLogEnable},
        {"DeviceLibraryPath", &ProgramOptions::deviceLibraryPath},
        {"InitReadFaultLogs", nullptr, &ProgramOptions::initReadFaultLogs},
        {"InitReadEvents", nullptr, &ProgramOptions::initReadEvents},
        {"RefreshFaultLogs", nullptr, &ProgramOptions::refreshFaultLogs},
        {"IgnoreReadErrors", nullptr, &ProgramOptions::ignoreReadErrors},
        {"TempPath", &ProgramOptions::tempPath},
        {"OnlineMeas", nullptr, &ProgramOptions::onlineMeas},
        {"Language", &ProgramOptions::language},
        {"EnableFolderView", nullptr, &ProgramOptions::enableFolderView},
    }};
    return keys;
}

} // namespace

ProgramOptions::ProgramOptions() : tempPath(DefaultTempPath()) {}

QString ProgramOptions::DefaultDeviceLibraryPath()
{
    return QDir::homePath() + "/ZOLT";
}

ProgramOptions ProgramOptions::Read(const platform::CProfile& profile)
{
    ProgramOptions options;
    for (const Key& key : Keys()) {
        if (key.text != nullptr)
            options.*key.text = profile.GetString(kSettingsSection, key.name, options.*key.text);
        else
            options.*key.number = profile.GetInt(kSettingsSection, key.name, options.*key.number);
    }
    return options;
}

ProgramOptions ProgramOptions::Current()
{
    const platform::CProfile* profile = platform::CProfile::Current();
    return profile != nullptr ? Read(*profile) : ProgramOptions();
}

bool ProgramOptions::Write(platform::CProfile& profile) const
{
    bool written = true;
    for (const Key& key : Keys()) {
        if (key.text != nullptr)
            written = profile.WriteString(kSettingsSection, key.name, this->*key.text) && written;
        else
            written = profile.WriteInt(kSettingsSection, key.name, this->*key.number) && written;
    }
    return profile.Sync() && written;
}

int ProgramOptions::GetFolderViewFlags(int mask, bool connectedOrBusy, bool groupsHaveFolders) const
{
    if (enableFolderView == 0)
        return 0;
    return mask & ((connectedOrBusy ? 1 : 0) | (groupsHaveFolders ? 2 : 0));
}
