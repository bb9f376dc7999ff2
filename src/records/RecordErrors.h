#pragma once
// Message boxes of the record model and the record files, with their fixed captions.

#include "common/Host.h"
#include "common/MessageCatalog.h"

#include <string>

inline constexpr char kRecordInitError[] = "Record init error";
inline constexpr char kRecordFileError[] = "Disturbance record file error";

void ShowRecordInitError(const std::string& text);
void ShowRecordFileError(const std::string& text, SystemIcon icon = SystemIcon::Error);
void ShowRecordFileWarning(const std::string& text);

// A catalog message (kMsgChannelReadError, kMsgChannelError) without arguments.
void ShowCatalogMessage(int code);
