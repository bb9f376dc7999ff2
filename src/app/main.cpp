#include "common/LanguageTable.h"
#include "common/ProgramContext.h"
#include "common/QtText.h"
#include "common/ui/UiHost.h"

#include "platform/Locale.h"
#include "platform/PortNameMap.h"
#include "platform/ProgramFiles.h"
#include "platform/Profile.h"
#include "platform/ui/UiPump.h"

#include <QApplication>
#include <QFileInfo>
#include <QMainWindow>

namespace {

// The text after the program's path, as the command-line queries read it.
std::string CommandLineText(const QStringList& arguments)
{
    return QStringToUtf8(arguments.mid(1).join(' '));
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    platform::UseCNumericLocale();

    // The executable's own name is the program name: it names the profile and the window.
    const QString programName = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    QCoreApplication::setOrganizationName("ZOLT");
    QCoreApplication::setApplicationName(programName);
    platform::CProgramFiles::SetProgramFolder(QCoreApplication::applicationDirPath());

    platform::CProfile profile(programName);
    platform::CProfile::SetCurrent(&profile);
    platform::CPortNameMap::Current().LoadOverrides(profile);
    ProgramContext context;
    context.programName = QStringToUtf8(programName);
    context.commandLine = CommandLineText(QCoreApplication::arguments());
    ProgramContext::SetCurrent(context);
    const CLanguageTable languageTable = CLanguageTable::FromSettings();
    SetLanguageTable(&languageTable);

    QMainWindow window;
    window.setWindowTitle(programName);
    CUiHost host;
    host.SetMainWindow(&window);
    IHost::SetCurrent(&host);
    platform::CUiPump pump;
    pump.Install(&window);
    window.resize(1024, 700);
    window.show();
    const int result = QApplication::exec();

    IHost::SetCurrent(nullptr);
    SetLanguageTable(nullptr);
    platform::CProfile::SetCurrent(nullptr);
    return result;
}
