// CMorvex3Doc: record file pairs opened into the device's record holder.

#include "app/document/Morvex3Doc.h"

#include "common/Host.h"
#include "common/ProgressLogDlg.h"
#include "records/Recorder.h"
#include "shell/FrameServices.h"

#include <QFile>
#include <QFileInfo>

namespace {

// The partner of a configuration file: the path with its last three characters replaced.
struct Partner {
    QString dataPath;
    bool raw = false;
};

std::optional<Partner> PartnerOf(const QString& path)
{
    const QString extension = path.right(4).toUpper();
    const QString stem = path.left(path.size() - 3);
    if (extension == QLatin1String(".CFG"))
        return Partner{stem + QLatin1String("dat")};
    if (extension == QLatin1String(".ZRC"))
        return Partner{stem + QLatin1String("zrd")};
    if (extension == QLatin1String(".DRI"))
        return Partner{stem + QLatin1String("drd"), true};
    return std::nullopt;
}

// A file of the pair that cannot be read: said, with the file's name, rather than an empty window.
void TellCannotOpen(const QString& path, const char* what)
{
    const std::string text = "Cannot open the " + std::string(what) + " " + QFileInfo(path).fileName().toStdString() +
                             ".\nA record needs both files of its pair in the same folder.";
    IHost::Current().ShowSystemMessage(text, "Disturbance Record", SystemIcon::Warning);
}

} // namespace

bool CMorvex3Doc::OpenRecordFilePair(const QString& path, CProgressLogDlg* progress)
{
    shell::IFrameServices& frame = shell::IFrameServices::Current();
    if (!frame.PromptSaveRecord(true))
        return false;
    QFile configFile(path);
    if (!configFile.open(QIODevice::ReadOnly)) {
        TellCannotOpen(path, "record file");
        return false;
    }
    const std::optional<Partner> partner = PartnerOf(path);
    if (!partner)
        return false;
    bool loaded = false;
    QFile dataFile(partner->dataPath);
    if (!dataFile.open(QIODevice::ReadOnly)) {
        TellCannotOpen(partner->dataPath, "data file");
    } else {
        if (partner->raw) {
            // The raw pair's reader comes with the record commands.
            IHost::Current().ShowSystemMessage("Raw record files (.dri, .drd) cannot be read yet.", "Disturbance Record",
                                               SystemIcon::Information);
        } else {
            dataFile.close();
            loaded = m_recorder->LoadComtrade(configFile, partner->dataPath, progress);
        }
    }
    if (loaded)
        frame.ShowRecordView();
    if (progress != nullptr && progress->IsCreated())
        progress->DestroyWindow();
    return loaded;
}
