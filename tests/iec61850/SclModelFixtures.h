#pragma once
// Device models of the IEC 61850 tests, read from settings documents of tests/data/iec61850 as
// a document open reads them.

#include "TempFolder.h"

#include "model/Device.h"
#include "shell/SettingsDocKey.h"
#include "shell/SettingsTextFile.h"

#include <QFile>

#include <memory>

// The model of the document `name`; empty when the file cannot be read.
inline std::unique_ptr<CDevice> LoadDeviceModel(const QString& name)
{
    auto device = std::make_unique<CDevice>();
    QFile file(TestDataPath("iec61850/" + name));
    if (!file.open(QIODevice::ReadOnly))
        return device;
    CSettingsTextFile text(file);
    for (int type = text.ReadRecord(); type != kDocDevice && type != kDocEnd; type = text.ReadRecord()) {
    }
    device->LoadDeviceFromDocument(text, nullptr);
    return device;
}
