// CMorvex3Doc: record file pairs opened into the device's record holder.

#include "app/document/Morvex3Doc.h"

#include "common/Host.h"
#include "common/ProgressLogDlg.h"
#include "records/RecordFileNames.h"
#include "records/Recorder.h"
#include "shell/FrameServices.h"

#include <QFile>
#include <QFileInfo>

namespace {

// A file of the pair that cannot be read: said, with the file's name, rather than an empty window.
void TellCannotOpen(const QString& path, const char* what)
{
    const std::string text = "Cannot open the " + std::string(what) + " " + QFileInfo(path).fileName().toStdString() +
                             ".\nA record needs both files of its pair in the same folder.";
    IHost::Current().ShowSystemMessage(text, "Disturbance Record", SystemIcon::Warning);
}

} // namespace

// Two conditions end the call before the pair is worked out: a refused save question for the
// record already held, and a path that cannot be opened.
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
    // The pair supplies both the data file's path and the kind that picks the reader below.
    const RecordFilePair pair = RecordPairForOpen(path);
    bool loaded = false;
    QFile dataFile(pair.dataPath);
    if (!dataFile.open(QIODevice::ReadOnly)) {
        // Reported under the data file's own name, so the user sees which half of the pair is
        // absent. loaded stays false.
        TellCannotOpen(pair.dataPath, "data file");
    } else if (pair.kind == RecordFileKind::Raw) {
        loaded = m_recorder->LoadRawFiles(configFile, dataFile, progress);
    } else {
        // LoadComtrade takes the data file by path, so this handle served only to prove that the
        // file can be read.
        dataFile.close();
        loaded = m_recorder->LoadComtrade(configFile, pair.dataPath, progress);
    }
    // A failed load leaves the frame in the view it was in.
    if (loaded)
        frame.ShowRecordView();
    if (progress != nullptr && progress->IsCreated())
        progress->DestroyWindow();
    return loaded;
}
