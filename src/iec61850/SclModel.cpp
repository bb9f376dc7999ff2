#include "iec61850/SclModel.h"

CSclModel::CSclModel(const CDevice* /*device*/) {}

CSclModel::~CSclModel() = default;

bool CSclModel::RunOptionsDialog(bool iidMode)
{
    m_iidMode = iidMode;
    return false;
}

bool CSclModel::SaveFromDevice()
{
    return false;
}

bool CSclModel::CreateIcdFromTemplate()
{
    return false;
}
