/*
 * Settles the temporary and library folders at start-up: defaults are chosen by edition, stored
 * values are read over them, and the result is written back, so that later readers find both
 * values in the profile.
 */
#include "app/settings/PathSettings.h"

#include "app/application/ProgramName.h"
#include "common/ProgramContext.h"
#include "platform/Profile.h"
#include "shell/ProgramOptions.h"

#include <QDir>

namespace {

const QString kTempPath = QStringLiteral("TempPath");
const QString kLibraryPath = QStringLiteral("DeviceLibraryPath");

bool NamesOtherEdition(const QString& path)
{
    // The search starts at index 1, so "/ZOLT" matches at 1 while "ZOLT/x" does not match. Case
    // matters: "Zolt" is not found.
    const qsizetype upper = path.indexOf(QLatin1String("ZOLT"), 1);
    const qsizetype lower = path.indexOf(QLatin1String("zolt"), 1);
    return upper > 0 || lower > 0;
}

} // namespace

void LoadPathSettings(platform::CProfile& profile, const CProgramName& name)
{
    const bool tavoline = name.IsTavolineEdition();
    const QString editionFolder = QDir::homePath() + "/Bramcote Automation";
    const QString tempDefault = tavoline ? editionFolder : DefaultTempPath();
    const QString libraryDefault = tavoline ? editionFolder : ProgramOptions::DefaultDeviceLibraryPath();

    QString temp = profile.GetString(kSettingsSection, kTempPath, tempDefault);
    QString library = profile.GetString(kSettingsSection, kLibraryPath, libraryDefault);
    // One foreign folder is enough to replace both, so the pair stays together.
    if (tavoline && (NamesOtherEdition(temp) || NamesOtherEdition(library))) {
        temp = editionFolder;
        library = editionFolder;
    }
    profile.WriteString(kSettingsSection, kTempPath, temp);
    profile.WriteString(kSettingsSection, kLibraryPath, library);
}
