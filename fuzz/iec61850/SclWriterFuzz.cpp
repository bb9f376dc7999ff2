// Fuzzes the SCL writer with a master file as a relay might send it: the file is copied with the
// model of a small device merged in, and its external references imported. Besides the
// sanitizers it checks what the command relies on: a copy that succeeds is a well-formed file,
// and a source that fails leaves no file behind.

#include "iec61850/SclModel.h"

#include "model/Device.h"
#include "model/ParamGroup.h"
#include "model/Parameter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <libxml/parser.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// Two nodes in use, a dataset, report and GOOSE settings and subscription rows.
std::unique_ptr<CDevice> MakeDevice()
{
    auto device = std::make_unique<CDevice>();
    auto group = std::make_unique<CParamGroup>();
    group->SetName("IEC61850");
    CParamGroup* g = device->AddGroup(std::move(group));
    const auto add = [g](const char* name, std::vector<std::u16string> values, const char* choices = nullptr) {
        CParameter* item = g->AddNamedItem(name);
        for (size_t i = 0; i < values.size(); ++i)
            item->SetValue(static_cast<int>(i), values[i]);
        item->SetElementCount(static_cast<int32_t>(values.size()));
        if (choices != nullptr) {
            item->SetTypeKeyword("ENUM");
            item->GetFormatText().SetText(std::u16string(choices, choices + std::char_traits<char>::length(choices)));
        }
    };
    add("LLN61850_0", {u"PTOC1"});
    add("LLN61850_1", {u"MMXU1"});
    add("I61850_IU_0", {u"On", u"On"}, "ENUM Off On");
    add("I61850_Rep1_0", {u"On", u"Off"}, "ENUM Off On");
    add("I61850_Rep1_LLN0", {u"On"}, "ENUM Off On");
    add("I61850Edition", {u"Ed2"}, "ENUM Ed1 Ed2 Ed2.1");
    add("GOOSE_GCB1_STAT_COL", {u"OK"});
    add("GOPUB1_1", {u"LLN0.Mod.stVal(ST)"});
    add("GOOSE_SUB_IU_COL", {u"On", u"Off"}, "ENUM Off On");
    add("GOOSE_ASUB_IU_COL", {u"On"}, "ENUM Off On");
    add("S61850_DDS1_Type", {u"Dynamic"}, "ENUM Off Fixed Dynamic");
    add("S61850_DDS1_Name", {u"LLN0.Dyn"});
    add("S61850_DDS1Contents", {u"x", u"", u"", u"MMXU1.A.phsA.cVal MX"});
    return device;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::unique_ptr<CDevice> device = MakeDevice();
    static QTemporaryDir folder;
    const QString target = QDir(folder.path()).filePath("out.cid");
    QFile::remove(target);

    const std::vector<uint8_t> bytes(data, data + size);
    CSclModel model(device.get());
    model.SetOptions(static_cast<uint32_t>(size) & 0xFF);
    model.ImportExtRefs(bytes);
    const int result = model.TransformScl(bytes, target);
    if (result != 0) {
        Check(!QFile::exists(target));
        return 0;
    }
    const QByteArray path = QFile::encodeName(target);
    xmlDocPtr written = xmlReadFile(path.constData(), nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    Check(written != nullptr);
    xmlFreeDoc(written);
    return 0;
}
