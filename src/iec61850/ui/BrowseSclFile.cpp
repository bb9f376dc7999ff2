#include "iec61850/ui/BrowseSclFile.h"

#include <QFile>
#include <QFileDialog>
#include <QStringList>

int BrowseSclFile(std::string& path, QWidget* parent)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix("scd");
    dialog.setNameFilters(QStringList{"All SCL Files (*.scd *.cid *.iid)",
                                      "System Configuration Decription files (*.scd)",
                                      "Device Description files (*.cid *.iid)", "All Files (*.*)"});
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return -1;
    // The file system's own bytes of the name (UTF-8), so that the parser opens this very file.
    path = QFile::encodeName(dialog.selectedFiles().front()).toStdString();
    return 0;
}
