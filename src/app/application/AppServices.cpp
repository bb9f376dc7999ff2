/*
 * Implements the jobs of CPendingAppServices that cannot run in this build. Each one shows the
 * user a message through TellNotAvailable and then, if it has a result, returns one that reports
 * no success. Nothing here reads the given file or changes any state.
 */
#include "app/application/AppServices.h"

#include "common/Host.h"
#include "common/QtText.h"

#include <QFileInfo>

namespace {

// Only the file name is shown, without its folder: RunScriptFile("jobs/a.txt") yields "Running
// scripts is not available in this build." and, on a second line, "a.txt was not opened." Jobs
// without a path leave the second line out.
void TellNotAvailable(const char* job, const QString& path = {})
{
    std::string text = std::string(job) + " is not available in this build.";
    if (!path.isEmpty())
        text += "\n" + QStringToUtf8(QFileInfo(path).fileName()) + " was not opened.";
    IHost::Current().ShowSystemMessage(text, "Not available", SystemIcon::Information);
}

} // namespace

DocumentResult CPendingAppServices::OpenSettingsDocument(const QString& path)
{
    TellNotAvailable("Opening settings documents", path);
    // Differs from OpenOtherDocument's NoDocument: the caller is told that an emptied document
    // stays.
    return DocumentResult::LeftEmpty;
}

DocumentResult CPendingAppServices::OpenOtherDocument(const QString& path)
{
    TellNotAvailable("Opening old settings documents (.mxs) and other files", path);
    return DocumentResult::NoDocument;
}

bool CPendingAppServices::OpenRecordFilePair(const QString& path)
{
    TellNotAvailable("Showing disturbance records", path);
    return false;
}

void CPendingAppServices::ShowLogFile(const QString& path)
{
    TellNotAvailable("The log viewer", path);
}

bool CPendingAppServices::RunScriptFile(const QString& path)
{
    TellNotAvailable("Running scripts", path);
    return false;
}

bool CPendingAppServices::UpdateFirmware(const QString& path)
{
    TellNotAvailable("Firmware update", path);
    return false;
}

bool CPendingAppServices::UpdateLanguage(const QString& path)
{
    TellNotAvailable("Language packet update", path);
    return false;
}

bool CPendingAppServices::EditBootHeaderBatch(int32_t, const std::string&, const std::string&)
{
    TellNotAvailable("Boot header editing (-VID)");
    return false;
}

bool CPendingAppServices::RunUpdateSafe()
{
    TellNotAvailable("The update-safe run (-update-safe)");
    return false;
}
