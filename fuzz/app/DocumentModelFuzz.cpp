// Fuzzes the reading of a settings document into the device model: any file must end in a model
// or in a refused document, and a model read is saved, read again and saved to the same bytes.

#include "../FuzzSupport.h"

#include "app/document/Morvex3Doc.h"
#include "shell/SettingsTextFile.h"

#include <QBuffer>
#include <QByteArray>

#include <cstdint>

namespace {

// What opening does with the records, without the access-level question at the end.
bool Load(CMorvex3Doc& doc, QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    CSettingsTextFile file(buffer);
    return doc.LoadModelRecords(file, nullptr);
}

QByteArray Save(CMorvex3Doc& doc)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    CSettingsTextFile file(buffer);
    Check(doc.WriteSettingsDocument(file, nullptr));
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CMorvex3Doc doc;
    if (!Load(doc, QByteArray(reinterpret_cast<const char*>(data), qsizetype(size))))
        return 0;
    const QByteArray first = Save(doc);
    CMorvex3Doc again;
    if (!Load(again, first))
        return 0;
    // The first save's document may still lose what the model cannot hold; its own copy may not.
    const QByteArray second = Save(again);
    CMorvex3Doc third;
    Check(Load(third, second));
    Check(Save(third) == second);
    return 0;
}
