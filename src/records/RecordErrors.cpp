#include "records/RecordErrors.h"

void ShowRecordInitError(const std::string& text)
{
    Host().ShowSystemMessage(text, kRecordInitError, SystemIcon::Error);
}

void ShowRecordFileError(const std::string& text, SystemIcon icon)
{
    Host().ShowSystemMessage(text, kRecordFileError, icon);
}

void ShowRecordFileWarning(const std::string& text)
{
    ShowRecordFileError(text, SystemIcon::Warning);
}

void ShowCatalogMessage(int code)
{
    Host().AskMessage(code, 0, {});
}
