// The script generation: the head, every selected group's set statements, the closing line.

#include "app/service/SerialScriptGenerator.h"

#include "app/service/ScriptFileDialog.h"
#include "app/document/WholeFile.h"
#include "common/Host.h"
#include "common/ProgressLogDlg.h"
#include "model/Device.h"
#include "model/ParamGroup.h"
#include "shell/FrameServices.h"


#include <utility>

namespace {

constexpr int kOperationGeneratingScript = 12;

} // namespace

// The chooser and the progress window are held by reference and must outlive the generator. A null
// device is accepted here and turned away in GenerateSerialScript.
CSerialScriptGenerator::CSerialScriptGenerator(CDevice* device, QString documentPath, IFileChooser& chooser,
                                               CProgressLogDlg& progress, platform::CProfile* profile, int language)
    : m_device(device), m_documentPath(std::move(documentPath)), m_chooser(chooser), m_progress(progress),
      m_profile(profile), m_language(language)
{
}

std::string CSerialScriptGenerator::StatusText(Outcome outcome)
{
    // NotCreated leaves the switch and shares the final return, which also answers for a value
    // outside the enum.
    switch (outcome) {
    case Outcome::Generated:
        return "Telrun file generated succesfully";
    case Outcome::Cancelled:
        return "Telrun file not complete: serial operation cancelled";
    case Outcome::WriteFailed:
        return "Telrun file could not be written";
    case Outcome::NotCreated:
        break;
    }
    return "Telrun file not created";
}

// Needs a device: m_device is used without a test, so a caller other than GenerateSerialScript has
// to know that one is there.
std::string CSerialScriptGenerator::ScriptHead() const
{
    std::string head = "# MORVEX GENERATED RUN SCRIPT FOR TELRUN\r\n";
    head += m_device->FormatIdentBlock(true);
    head += "\r\n";
    head += "(send 's pwd=0') # SET CORRECT PASSWORD!!!\r\n";
    head += "(wait '> ' 5)\r\n";
    return head;
}

// The range counts the groups, not the selected ones, and the step comes before the selection
// test. With 40 groups of which 3 are selected, the bar still takes 40 steps and reaches its end.
bool CSerialScriptGenerator::WriteGroups(std::string& out, bool all)
{
    const auto& groups = m_device->Groups();
    m_progress.SetOperation(kOperationGeneratingScript);
    m_progress.SetRange(0, static_cast<int>(groups.size()));
    m_progress.SetStep(1);
    for (const auto& group : groups) {
        m_progress.StepIt();
        shell::IFrameServices::Current().UpdateMainWindow();
        if (group->IsSelected())
            group->WriteScript(out, &m_progress, all);
        // Cancelling is looked at after the group has had its turn, so what that group appended
        // stays in `out` and the later groups are left out.
        if (m_progress.IsCancelled()) {
            IHost::Current().ShowSystemMessage("Not all settings updated!", "Serial operation cancelled!",
                                               SystemIcon::None);
            return false;
        }
    }
    return true;
}

CSerialScriptGenerator::Outcome CSerialScriptGenerator::GenerateSerialScript(int mode)
{
    if (m_device == nullptr)
        return Outcome::NotCreated;
    const std::optional<QString> path =
        CScriptFileDialog::Choose(m_chooser, CScriptFileDialog::kSave, m_documentPath, *m_device, m_profile);
    if (!path)
        return Outcome::NotCreated;
    m_path = *path;
    // A window that is already open is used again instead of being created twice.
    if (!m_progress.IsCreated())
        m_progress.Create();
    m_progress.SetLanguage(m_language);

    std::string script = ScriptHead();
    // The result is only kept for the outcome. After a cancel the closing line is still added and
    // the file still written, so a shortened script ends like a complete one.
    const bool whole = WriteGroups(script, mode != 0);
    script += kScriptEnd;

    // Written whole or not at all: a failed write leaves the file that was there.
    if (!WriteWholeFile(m_path, script))
        return Outcome::WriteFailed;
    return whole ? Outcome::Generated : Outcome::Cancelled;
}
