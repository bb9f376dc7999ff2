#include "model/ModelMessage.h"

#include "common/Host.h"
#include "common/ProgramContext.h"

void ShowModelMessage(const std::string& text)
{
    Host().ShowSystemMessage(text, ProgramContext::Current().programName, SystemIcon::Error);
}
