// CRecordCommands: the record file dialogs, opening, importing and saving record file pairs.

#include "app/records/RecordCommands.h"

#include "app/document/Morvex3Doc.h"
#include "app/frame/MainFrame.h"
#include "common/FileChooser.h"
#include "model/Device.h"
#include "platform/ProgramFiles.h"
#include "records/RecordFileNames.h"
#include "records/Recorder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

FileDialogRequest SaveRequest()
{
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Save;
    request.defaultExtension = QStringLiteral("zrc");
    request.filters = {{QStringLiteral("COMTRADE (*.cfg)"), QStringLiteral("*.cfg")},
                       {QStringLiteral("ZOLT Record (*.zrc)"), QStringLiteral("*.zrc")}};
    request.overwritePrompt = true;
    return request;
}

FileDialogRequest OpenRequest()
{
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Open;
    request.filters = {{QStringLiteral("All Record Files"), QStringLiteral("*.cfg;*.zrc;*.dri")},
                       {QStringLiteral("COMTRADE Files (*.cfg)"), QStringLiteral("*.cfg")},
                       {QStringLiteral("Record Files (*.zrc)"), QStringLiteral("*.zrc")},
                       {QStringLiteral("Raw Record Files (*.dri)"), QStringLiteral("*.dri")}};
    request.overwritePrompt = true;
    return request;
}

FileDialogRequest RawRequest(const char* title)
{
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Open;
    request.defaultExtension = QStringLiteral("txt");
    request.filters = {{QStringLiteral("RAW ASCII FILE (*.*)"), QStringLiteral("*.*")}};
    request.overwritePrompt = true;
    request.title = QString::fromLatin1(title);
    return request;
}

// Empty without a record, so a name built from it simply lacks the stamp.
QString TriggerStamp(const CRecorder& recorder)
{
    const CDistRecord* record = recorder.Record();
    return record != nullptr ? QString::fromStdU16String(record->config.triggerTime.FormatFileStamp()) : QString();
}

} // namespace

// Without a chooser the caller gets no path and stops, as after a cancelled dialog.
std::optional<QString> CRecordCommands::Choose(const FileDialogRequest& request)
{
    IFileChooser* chooser = m_frame.FileChooser();
    if (chooser == nullptr)
        return std::nullopt;
    return chooser->ChooseFile(request);
}

// Names a file pair without asking, from the device type, the first line of the serial number and
// the trigger time. Nothing comes back when there is no model or the folder cannot be made;
// SaveRecordAs then returns false, which keeps the loop from clearing the record.
std::optional<RecordFilePair> CRecordCommands::AutomaticPair()
{
    if (!m_frame.DocumentHasModel())
        return std::nullopt;
    const QString folder = QDir(platform::CProgramFiles::UserDataFolder()).filePath(QString::fromLatin1(kRecordsFolder));
    if (!QDir().mkpath(folder))
        return std::nullopt;
    const CDevice& device = m_frame.Document().Device();
    const QString serial = QString::fromStdU16String(device.GetSerialNumber().GetLine(0));
    return FreeAutomaticRecordPair(folder, QString::fromStdU16String(device.GetDeviceType()), serial,
                                   TriggerStamp(m_frame.Document().Recorder()));
}

// Takes the pair from the automatic name or the save dialog, then writes it under the progress
// window. False covers a cancelled dialog and a failed write alike; ReadAllRecords clears the
// relay's record only after true.
bool CRecordCommands::SaveRecordAs(bool automatic)
{
    CRecorder& recorder = m_frame.Document().Recorder();
    std::optional<RecordFilePair> pair;
    if (automatic) {
        pair = AutomaticPair();
    } else {
        FileDialogRequest request = SaveRequest();
        const QString& documentPath = m_frame.Document().GetPathName();
        // The fourth character from the end is taken for the extension's dot: bay1.abc becomes
        // bay1_abc, and the trigger stamp is added to it. A path of three characters would give
        // the index -1.
        if (!documentPath.isEmpty() && documentPath.size() >= 4) {
            QString proposed = documentPath;
            proposed[proposed.size() - 4] = '_';
            request.initialName = proposed + TriggerStamp(recorder);
        }
        if (const std::optional<QString> chosen = Choose(request))
            pair = RecordPairForSave(*chosen);
    }
    if (!pair)
        return false;
    CProgressLogDlg& progress = m_frame.Progress();
    if (!progress.IsCreated())
        progress.Create();
    progress.SetLanguage(m_frame.Language());
    progress.SetOperation(kSavingRecordOperation);
    // Both files are replaced only when everything was written, so a record the loop then clears
    // on the relay is on disk.
    const bool saved = recorder.SaveFiles(pair->configPath, pair->dataPath, &progress, pair->kind != RecordFileKind::Own);
    progress.DestroyWindow();
    return saved;
}

QString CRecordCommands::ProposedOpenName(const char* patterns)
{
    const QString& path = m_frame.Document().GetPathName();
    if (!m_frame.DocumentHasModel() || path.size() < 5 || path[path.size() - 4] != '.')
        return {};
    return QFileInfo(path).absolutePath() + '/' + QString::fromLatin1(patterns);
}

// Loads the pair into target under the progress window, which it leaves open for the caller to
// close. The raw format reads from both devices, so they must be open already.
bool CRecordCommands::LoadPair(CRecorder& target, QIODevice& config, QIODevice& data, const RecordFilePair& pair)
{
    CProgressLogDlg& progress = m_frame.Progress();
    if (!progress.IsCreated())
        progress.Create();
    progress.SetLanguage(m_frame.Language());
    progress.SetOperation(kReadingRecordFileOperation);
    if (pair.kind == RecordFileKind::Raw)
        return target.LoadRawFiles(config, data, &progress);
    // LoadComtrade takes the data file by its path, so the handle the caller opened is closed
    // first.
    data.close();
    return target.LoadComtrade(config, pair.dataPath, &progress);
}

void CRecordCommands::OpenRecord(bool import)
{
    // Loading may replace the document's record, so an unsaved one is offered for saving first,
    // and a cancel stops here.
    if (!PromptSaveRecord(false))
        return;
    FileDialogRequest request = OpenRequest();
    request.initialName = ProposedOpenName("*.cfg;*.zrc;*.dri");
    const std::optional<QString> chosen = Choose(request);
    if (!chosen)
        return;
    const RecordFilePair pair = RecordPairForOpen(*chosen);
    QFile config(pair.configPath);
    QFile data(pair.dataPath);
    // Both files must open before the document's recorder is touched; a missing one leaves it as
    // it was.
    if (!config.open(QIODevice::ReadOnly) || !data.open(QIODevice::ReadOnly))
        return;
    CRecorder& document = m_frame.Document().Recorder();
    // Importing into an empty document is a plain open. A merge loads into a recorder of its own,
    // so a file that fails to load leaves the document's record alone.
    const bool merge = import && document.IsLoaded();
    CRecorder imported;
    const bool loaded = LoadPair(merge ? imported : document, config, data, pair);
    if (loaded && !merge)
        m_frame.ShowRecordView();
    if (loaded && merge) {
        // A record of another sample interval is refused and leaves the loaded one as it was.
        document.Merge(imported);
        imported.Reset();
        document.ShowRecord();
        m_frame.ShowRecordView();
    }
    m_frame.Progress().DestroyWindow();
}

void CRecordCommands::OnOpenRawRecord()
{
    if (!PromptSaveRecord(false))
        return;
    FileDialogRequest info = RawRequest("Select INFO file");
    info.initialName = ProposedOpenName("*.*");
    const std::optional<QString> infoPath = Choose(info);
    if (!infoPath)
        return;
    QFile infoFile(*infoPath);
    // Opened before the data file is asked for, so an unreadable info file ends the command
    // without a second dialog.
    if (!infoFile.open(QIODevice::ReadOnly))
        return;
    FileDialogRequest dataRequest = RawRequest("Select DATA file");
    // The second dialog starts from the same proposal, not from the info file just chosen.
    dataRequest.initialName = info.initialName;
    const std::optional<QString> dataPath = Choose(dataRequest);
    if (!dataPath)
        return;
    QFile dataFile(*dataPath);
    if (!dataFile.open(QIODevice::ReadOnly))
        return;
    // The kind is set here rather than derived from the names, as the dialogs accept any
    // extension; LoadPair then reads both open files.
    const RecordFilePair pair{*infoPath, *dataPath, RecordFileKind::Raw};
    if (LoadPair(m_frame.Document().Recorder(), infoFile, dataFile, pair))
        m_frame.ShowRecordView();
    m_frame.Progress().DestroyWindow();
}
