#pragma once
// Settings documents in memory for the special groups' tests: records written between a header
// and an end record, and a device opened from such a document.

#include "model/Device.h"
#include "shell/SettingsTextFile.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// A document of the records that `write` writes, between the header and the end record.
inline QByteArray WriteDocument(const std::function<bool(CSettingsTextFile&)>& write)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    CSettingsTextFile file(buffer);
    file.SetValueUtf8(kDocHeader, " ");
    EXPECT_TRUE(file.WriteRecord());
    EXPECT_TRUE(write(file));
    file.SetValueUtf8(kDocEnd, " ");
    EXPECT_TRUE(file.WriteRecord());
    buffer.close();
    return buffer.data();
}

// The device of a document; the result of its load in `result`.
inline std::unique_ptr<CDevice> OpenDocument(QByteArray bytes, int& result)
{
    auto device = std::make_unique<CDevice>();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    CSettingsTextFile file(buffer);
    for (int type = file.ReadRecord(); type != kDocDevice && type != kDocEnd; type = file.ReadRecord()) {
    }
    result = device->LoadDeviceFromDocument(file, nullptr);
    return device;
}
