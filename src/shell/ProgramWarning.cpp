/*
 * Shows a warning box through the current host, captioned with the program name or, when that is
 * empty, a fixed name.
 */
#include "shell/ProgramWarning.h"

#include "common/Host.h"
#include "common/ProgramContext.h"

#include <string>

void ShowProgramWarning(std::string_view text)
{
    std::string caption = ProgramContext::Current().programName;
    if (caption.empty())
        caption = "Zoltcfg";
    IHost::Current().ShowSystemMessage(std::string(text), caption, SystemIcon::Warning);
}
