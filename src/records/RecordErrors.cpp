/*
 * Hands each text or catalog code to the current host to show; file warnings take the path of file
 * errors and so share their caption.
 */
#include "records/RecordErrors.h"

void ShowRecordInitError(const std::string& text)
{
    IHost::Current().ShowSystemMessage(text, kRecordInitError, SystemIcon::Error);
}

void ShowRecordFileError(const std::string& text, SystemIcon icon)
{
    IHost::Current().ShowSystemMessage(text, kRecordFileError, icon);
}

void ShowRecordFileWarning(const std::string& text)
{
    ShowRecordFileError(text, SystemIcon::Warning);
}

void ShowCatalogMessage(int code)
{
    IHost::Current().AskMessage(code, 0, {});
}
