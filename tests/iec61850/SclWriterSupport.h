#pragma once
// Helpers of the SCL writer tests: small device models built in place, sources written to a
// temporary folder, outputs parsed back and queried, and golden files in tests/data/iec61850/.
// With the environment variable ZOLT_WRITE_GOLDEN set, a differing golden file is written anew
// instead (to be read and checked by hand before it is committed).

#include "TempFolder.h"

#include "common/Utf8.h"
#include "model/Device.h"
#include "model/ParamGroup.h"
#include "model/Parameter.h"

#include <QFile>
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>
#include <zlib.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

// One item: its values, and for a choice item its choices ("ENUM Off On").
struct DeviceItem {
    const char* name;
    std::vector<std::u16string> values;
    const char* choices = nullptr;
};

inline constexpr const char* kOffOn = "ENUM Off On";

inline std::unique_ptr<CDevice> DeviceWith(const std::vector<DeviceItem>& items)
{
    auto device = std::make_unique<CDevice>();
    auto group = std::make_unique<CParamGroup>();
    group->SetName("IEC61850");
    CParamGroup* added = device->AddGroup(std::move(group));
    for (const DeviceItem& entry : items) {
        CParameter* item = added->AddNamedItem(entry.name);
        for (size_t i = 0; i < entry.values.size(); ++i)
            item->SetValue(static_cast<int>(i), entry.values[i]);
        item->SetElementCount(static_cast<int32_t>(entry.values.size()));
        if (entry.choices != nullptr) {
            item->SetTypeKeyword("ENUM");
            item->GetFormatText().SetText(Utf8ToUtf16(entry.choices));
        }
    }
    return device;
}

inline std::string ReadText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

inline void WriteText(const QString& path, const std::string& text)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(text.data(), static_cast<qint64>(text.size()));
}

inline void WriteGzip(const QString& path, const std::string& text)
{
    gzFile file = gzopen(path.toLocal8Bit().constData(), "wb");
    gzwrite(file, text.data(), static_cast<unsigned>(text.size()));
    gzclose(file);
}

inline std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// An output parsed back: well-formed or not, and XPath queries on it (elements of the SCL
// namespace under the prefix "s").
class ParsedScl {
public:
    explicit ParsedScl(const std::string& text)
        : m_doc(xmlReadMemory(text.data(), static_cast<int>(text.size()), "out.xml", nullptr, XML_PARSE_NONET), xmlFreeDoc)
    {
    }
    bool WellFormed() const { return m_doc != nullptr; }

    // The string values of the nodes `xpath` selects, in document order.
    std::vector<std::string> Values(const std::string& xpath) const
    {
        std::vector<std::string> values;
        if (!m_doc)
            return values;
        std::unique_ptr<xmlXPathContext, decltype(&xmlXPathFreeContext)> ctx(xmlXPathNewContext(m_doc.get()),
                                                                            xmlXPathFreeContext);
        xmlXPathRegisterNs(ctx.get(), BAD_CAST "s", BAD_CAST "http://www.iec.ch/61850/2003/SCL");
        std::unique_ptr<xmlXPathObject, decltype(&xmlXPathFreeObject)> result(
            xmlXPathEvalExpression(BAD_CAST xpath.c_str(), ctx.get()), xmlXPathFreeObject);
        if (!result || result->nodesetval == nullptr)
            return values;
        for (int i = 0; i < result->nodesetval->nodeNr; ++i) {
            xmlChar* text = xmlNodeGetContent(result->nodesetval->nodeTab[i]);
            values.emplace_back(text != nullptr ? reinterpret_cast<const char*>(text) : "");
            xmlFree(text);
        }
        return values;
    }
    size_t Count(const std::string& xpath) const { return Values(xpath).size(); }

private:
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> m_doc;
};

inline ::testing::AssertionResult MatchesGoldenFile(const std::string& written, const QString& name)
{
    const QString path = TestDataPath("iec61850/" + name);
    const std::string golden = ReadText(path);
    if (golden == written)
        return ::testing::AssertionSuccess();
    if (std::getenv("ZOLT_WRITE_GOLDEN")) {
        WriteText(path, written);
        return ::testing::AssertionFailure() << "wrote " << path.toStdString();
    }
    return ::testing::AssertionFailure() << path.toStdString() << " differs; written:\n" << written;
}
