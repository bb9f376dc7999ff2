// CMorvex3Doc: File Save, File Save As and saving to a path.

#include "app/document/Morvex3Doc.h"

#include "common/ProgressLogDlg.h"
#include "common/QtText.h"
#include "shell/ProgramWarning.h"
#include "shell/SettingsTextFile.h"

#include <QSaveFile>

namespace {

constexpr int kSaveSteps = 1;

// The old format's extension, in the last three characters of a path.
bool EndsWithOldExtension(const QString& path)
{
    return path.right(3).toUpper() == QLatin1String("MXS");
}

} // namespace

bool CMorvex3Doc::OnFileSave()
{
    if (IsUntitled() || m_path.isEmpty() || EndsWithOldExtension(m_path))
        return OnFileSaveAs();
    if (!WriteFile(m_path))
        return false;
    m_saved.store(true);
    m_untitled.store(false);
    return true;
}

bool CMorvex3Doc::OnFileSaveAs()
{
    QString proposed = m_path;
    if (proposed.endsWith(QLatin1String("mxs")))
        proposed = proposed.left(proposed.size() - 3) + QLatin1String("zf2");
    if (!m_chooseSaveFile)
        return false;
    const std::optional<QString> chosen = m_chooseSaveFile(proposed);
    if (!chosen || chosen->isEmpty())
        return false;
    // The document takes the new name only once it is saved under it: a failed save leaves it
    // bound to the file it came from.
    if (!WriteFile(*chosen))
        return false;
    SetPathName(*chosen);
    m_saved.store(true);
    m_untitled.store(false);
    return true;
}

bool CMorvex3Doc::SaveToPath(const QString& path)
{
    if (path.isEmpty() || !WriteFile(path))
        return false;
    m_saved.store(true);
    m_untitled.store(false);
    return true;
}

bool CMorvex3Doc::WriteSettingsDocument(CSettingsTextFile& file, CProgressLogDlg* progress)
{
    file.SetValueUtf8(kDocHeader, " ");
    if (!file.WriteRecord() || !m_device.SaveDeviceToDocument(file, progress))
        return false;
    file.SetValueUtf8(kDocEnd, " ");
    return file.WriteRecord();
}

bool CMorvex3Doc::WriteFile(const QString& path)
{
    CProgressLogDlg progress;
    progress.Create();
    progress.SetOperation(kSavingOperation);
    progress.SetRange(0, kSaveSteps);
    progress.SetStep(kSaveSteps);
    QSaveFile file(path);
    bool written = file.open(QIODevice::WriteOnly);
    if (written) {
        CSettingsTextFile text(file);
        // The file's buffer is flushed here so that a disk that is full shows as a failed write.
        written = WriteSettingsDocument(text, &progress) && !text.HasWriteFailed() && file.flush();
    }
    progress.StepIt();
    const QString reason = file.errorString();
    // Only a complete document replaces the file; anything less is thrown away with the temporary.
    if (written)
        written = file.commit();
    else
        file.cancelWriting();
    progress.DestroyWindow();
    if (!written)
        ReportSaveFailure(path, file.error() != QFileDevice::NoError ? file.errorString() : reason);
    return written;
}

void CMorvex3Doc::ReportSaveFailure(const QString& path, const QString& reason) const
{
    std::string text = "FILE ERROR\n" + QStringToUtf8(path) + " could not be written";
    if (!reason.isEmpty())
        text += ": " + QStringToUtf8(reason);
    text += ".\nThe document is not saved; a file that was there is left as it was.";
    ShowProgramWarning(text);
}
