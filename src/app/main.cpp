#include "platform/Locale.h"
#include "platform/ProgramFiles.h"
#include "platform/UiPump.h"

#include <QApplication>
#include <QFileInfo>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    platform::UseCNumericLocale();

    // The executable's own name is the program name: it names the profile and the window.
    const QString programName = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    QCoreApplication::setOrganizationName("ZOLT");
    QCoreApplication::setApplicationName(programName);
    platform::CProgramFiles::SetProgramFolder(QCoreApplication::applicationDirPath());

    QMainWindow window;
    window.setWindowTitle(programName);
    platform::CUiPump pump;
    pump.Install(&window);
    window.resize(1024, 700);
    window.show();
    return QApplication::exec();
}
