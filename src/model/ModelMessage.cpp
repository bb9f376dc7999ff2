/*
 * Forwards the text to the current host as an error message.
 */
#include "model/ModelMessage.h"

#include "common/Host.h"
#include "common/ProgramContext.h"

void ShowModelMessage(const std::string& text)
{
    IHost::Current().ShowSystemMessage(text, ProgramContext::Current().programName, SystemIcon::Error);
}
