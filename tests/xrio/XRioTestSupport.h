#pragma once
// The XRio tests' device models, read from settings documents of tests/data/xrio as a document
// open reads them, made the frame's active document; blocks written into a memory text writer;
// XPath and well-formedness checks on what was written.

#include "iec61850/SclModelFixtures.h"
#include "model/GoldenCalls.h"

#include "model/Device.h"
#include "shell/FrameServices.h"

#include <libxml/parser.h>
#include <libxml/xmlwriter.h>
#include <libxml/xpath.h>

#include <clocale>
#include <functional>
#include <locale>
#include <memory>
#include <string>
#include <vector>

// A fixture document's device, twins linked, as the active document of the main frame for as long
// as this lives. The loaders of the other layers' tests take their own folders, so the names
// climb out of them.
class ActiveXRioDocument : public shell::IFrameServices {
public:
    explicit ActiveXRioDocument(const QString& name) : m_device(LoadDeviceModel("../xrio/" + name))
    {
        m_device->LinkDeviceModel();
        shell::IFrameServices::SetCurrent(this);
    }
    ~ActiveXRioDocument() override { shell::IFrameServices::SetCurrent(nullptr); }

    void UpdateMainWindow() override {}
    CDevice* ActiveDevice() override { return m_device.get(); }
    CDevice& Device() { return *m_device; }

private:
    std::unique_ptr<CDevice> m_device;
};

// The C library's and the C++ global locale switched to `name` for as long as this lives;
// Active() is false when the locale is not installed.
class ScopedLocale {
public:
    explicit ScopedLocale(const char* name) : m_saved(std::setlocale(LC_ALL, nullptr))
    {
        m_active = std::setlocale(LC_ALL, name) != nullptr;
        if (m_active)
            m_savedGlobal = std::locale::global(std::locale(name));
    }
    ~ScopedLocale()
    {
        std::setlocale(LC_ALL, m_saved.c_str());
        if (m_active)
            std::locale::global(m_savedGlobal);
    }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;
    bool Active() const { return m_active; }

private:
    std::string m_saved;
    std::locale m_savedGlobal;
    bool m_active = false;
};

inline constexpr const char* kFinnishLocale = "fi_FI.UTF-8";

inline ::testing::AssertionResult MatchesXRioGolden(const std::string& written, const QString& name)
{
    return MatchesGolden(written, "../xrio/" + name);
}

// What `write` writes between the start and the end of a document, indented with tabs as the
// export indents it.
inline std::string WrittenBlock(const std::function<void(xmlTextWriterPtr)>& write)
{
    xmlBufferPtr buffer = xmlBufferCreate();
    xmlTextWriterPtr writer = xmlNewTextWriterMemory(buffer, 0);
    xmlTextWriterSetIndentString(writer, reinterpret_cast<const xmlChar*>("\t"));
    xmlTextWriterSetIndent(writer, 1);
    xmlTextWriterStartDocument(writer, nullptr, "utf-8", nullptr);
    write(writer);
    xmlTextWriterEndDocument(writer);
    xmlFreeTextWriter(writer);
    std::string text(reinterpret_cast<const char*>(xmlBufferContent(buffer)),
                     static_cast<std::size_t>(xmlBufferLength(buffer)));
    xmlBufferFree(buffer);
    return text;
}

// A parsed block, no network and no entities; null when the text is not well-formed XML.
using XmlDoc = std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)>;
inline XmlDoc ParseBlock(const std::string& text)
{
    return XmlDoc(xmlReadMemory(text.data(), static_cast<int>(text.size()), "block.xml", nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
                  &xmlFreeDoc);
}

// The string values of the nodes `path` selects, in document order.
inline std::vector<std::string> XPathTexts(xmlDoc* doc, const std::string& path)
{
    std::vector<std::string> texts;
    if (doc == nullptr)
        return texts;
    xmlXPathContextPtr context = xmlXPathNewContext(doc);
    xmlXPathObjectPtr result = xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(path.c_str()), context);
    if (result != nullptr && result->nodesetval != nullptr) {
        for (int i = 0; i < result->nodesetval->nodeNr; ++i) {
            xmlChar* text = xmlNodeGetContent(result->nodesetval->nodeTab[i]);
            texts.emplace_back(text == nullptr ? "" : reinterpret_cast<const char*>(text));
            xmlFree(text);
        }
    }
    xmlXPathFreeObject(result);
    xmlXPathFreeContext(context);
    return texts;
}
