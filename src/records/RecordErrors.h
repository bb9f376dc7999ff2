#pragma once
// Message boxes of the record model and the record files, with their fixed captions.

#include "common/Host.h"

#include <string>

inline constexpr char kRecordInitError[] = "Record init error";
inline constexpr char kRecordFileError[] = "Disturbance record file error";

void ShowRecordInitError(const std::string& text);
void ShowRecordFileError(const std::string& text, SystemIcon icon = SystemIcon::Error);
void ShowRecordFileWarning(const std::string& text);

// Catalog messages 7 "Channel read error!" and 8 "Channel error!".
inline constexpr int kMsgChannelReadError = 7;
inline constexpr int kMsgChannelError = 8;
void ShowCatalogMessage(int code);
