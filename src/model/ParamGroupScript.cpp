// The script lines of a group: every writable item as set statements of the script runner's
// language, each followed by a wait for the device's prompt, for the generated scripts that
// replay the settings on a device later.

#include "model/ParamGroup.h"

#include "comm/ScriptRunner.h"
#include "common/LogText.h"

namespace {

constexpr std::string_view kPromptWait = "(wait '> ' 5)\r\n";

// The runner reads a statement's text up to the next quote and takes every "%" for a variable,
// so a command holding either would not reach the device as it stands here.
bool StandsInStatement(std::string_view command)
{
    return command.find_first_of("'%") == std::string_view::npos && command.size() <= CScriptRunner::kLongestText;
}

// Told in the window's log and error list: the script would not set the item as it stands.
void ReportLeftOut(const CParameter& item, CProgressLogDlg& progress)
{
    const std::string line = item.GetItemText() + " " +
                             std::string(LogText(&progress, "NOT WRITTEN TO THE SCRIPT: A QUOTE OR % IN THE VALUE",
                                                 "EI KIRJOITETTU SKRIPTIIN: LAINAUSMERKKI TAI % ARVOSSA"));
    progress.AddLine(line);
    progress.AddError(line);
    progress.CountError();
}

} // namespace

std::optional<std::string> CParamValue::FormatScriptCommand(ItemCommandKind kind, int i) const
{
    const std::string command = FormatCommand(kind, i);
    if (!StandsInStatement(command))
        return std::nullopt;
    return "(send '" + command + "')";
}

int CParamValue::WriteScript(std::string& out)
{
    TrimOmcCount();
    int leftOut = 0;
    for (int i = 0; i < GetElementCount(); ++i) {
        // A password is not kept in a file in clear: the user sets it in the script by hand, as
        // the script's own password line.
        if (IsPasswordItem()) {
            const std::string index = i > 0 ? "[" + std::to_string(i) + "]" : std::string();
            out += "# (send 's " + GetName() + index + "=') # SET CORRECT PASSWORD!!!\r\n";
            continue;
        }
        const std::optional<std::string> statement = FormatScriptCommand(kCommandSet, i);
        if (!statement) {
            out += "# NOT WRITTEN, A QUOTE OR % IN THE VALUE: " + FormatCommand(kCommandSet, i) + "\r\n";
            ++leftOut;
            continue;
        }
        out += *statement + "\r\n";
        out += kPromptWait;
    }
    return leftOut;
}

bool CParameter::WriteScript(std::string& out, uint32_t mask, int& leftOut)
{
    if (!TestWriteFlags(mask))
        return false;
    leftOut += CParamValue::WriteScript(out);
    return true;
}

int CParamGroup::WriteScript(std::string& out, CProgressLogDlg* progress, bool all)
{
    if (GetDevice() == nullptr)
        return 0;
    if (progress != nullptr) {
        progress->SetSubRange(0, GetItemCount());
        progress->SetSubPos(0);
    }
    const uint32_t mask = WriteMaskOf(all ? kWriteModeAll : kWriteModeChanged);
    for (const auto& item : m_items) {
        if (progress != nullptr)
            progress->StepSub();
        int leftOut = 0;
        item->WriteScript(out, mask, leftOut);
        if (leftOut > 0 && progress != nullptr)
            ReportLeftOut(*item, *progress);
        if (all && progress != nullptr && progress->IsCancelled())
            return kScriptCancelled;
    }
    return GetItemCount();
}
