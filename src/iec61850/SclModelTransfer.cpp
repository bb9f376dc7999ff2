// CSclModel: the ICD and external-reference receivers.
#include "iec61850/SclModel.h"

bool CSclModel::ReadIcdFromDevice(CComPort& /*port*/, CProgressLogDlg* /*progress*/)
{
    return false;
}

bool CSclModel::DecodeHexLine(std::string_view /*line*/, uint8_t* /*buffer*/, size_t& /*received*/, size_t /*size*/)
{
    return false;
}
