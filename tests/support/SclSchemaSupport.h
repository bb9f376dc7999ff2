#pragma once
// The SCL schemas of the three editions (../shared/testdata/scl-xsd) and validation against them
// with libxml2's schema validator. A written file is judged by the schema of the edition it
// names, and against its source: only errors the source did not already have count.

#include "TempFolder.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

// The text with each address value typed by the schema's own type for it (xsi:type "tP_IP", ...):
// without that the schema checks no more than that a P is text.
inline std::string WithAddressTypes(const std::string& text)
{
    static const std::regex kTypedP(
        "<P type=\"(IP|IP-SUBNET|IP-GATEWAY|OSI-TSEL|OSI-SSEL|OSI-PSEL|OSI-AP-Title|OSI-AE-Qualifier|"
        "MAC-Address|APPID|VLAN-PRIORITY|VLAN-ID)\"");
    return std::regex_replace(text, kTypedP,
                              "<P xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:type=\"tP_$1\" type=\"$1\"");
}

// The schema folder of the edition the file names on its SCL element: none for a file of the
// 2003 schema, which has no version.
inline std::string SchemaEditionOf(const std::string& text)
{
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
        xmlReadMemory(text.data(), static_cast<int>(text.size()), "scl.xml", nullptr, XML_PARSE_NONET), xmlFreeDoc);
    const xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    const auto attr = [root](const char* name) {
        std::string value;
        if (root == nullptr)
            return value;
        xmlChar* text = xmlGetProp(root, BAD_CAST name);
        if (text != nullptr)
            value = reinterpret_cast<const char*>(text);
        xmlFree(text);
        return value;
    };
    const std::string version = attr("version");
    if (version.empty() || version == "2003")
        return "SCL2003";
    return "SCL" + version + attr("revision") + attr("release");
}

class SclSchemaSet {
public:
    SclSchemaSet() = default;
    ~SclSchemaSet()
    {
        for (auto& [edition, schema] : m_schemas)
            xmlSchemaFree(schema);
    }
    SclSchemaSet(const SclSchemaSet&) = delete;
    SclSchemaSet& operator=(const SclSchemaSet&) = delete;

    // The schema of the folder `edition` ("SCL2007B4"), parsed on first use; none when it
    // cannot be read.
    xmlSchemaPtr Schema(const std::string& edition)
    {
        const auto found = m_schemas.find(edition);
        if (found != m_schemas.end())
            return found->second;
        const std::string path = SharedTestDataPath("scl-xsd/" + QString::fromStdString(edition) + "/SCL.xsd").toStdString();
        xmlSchemaPtr schema = nullptr;
        if (xmlSchemaParserCtxtPtr parser = xmlSchemaNewParserCtxt(path.c_str())) {
            schema = xmlSchemaParse(parser);
            xmlSchemaFreeParserCtxt(parser);
        }
        m_schemas[edition] = schema;
        return schema;
    }

    // The validator's messages for `text` against the schema of `edition`, without the list of
    // what it expected instead (which follows from the neighbours, not from the fault).
    std::vector<std::string> Errors(const std::string& edition, const std::string& text)
    {
        std::vector<std::string> errors;
        xmlSchemaPtr schema = Schema(edition);
        if (schema == nullptr)
            return {"no schema " + edition};
        std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
            xmlReadMemory(text.data(), static_cast<int>(text.size()), "scl.xml", nullptr, XML_PARSE_NONET), xmlFreeDoc);
        if (!doc)
            return {"not well-formed"};
        std::unique_ptr<xmlSchemaValidCtxt, decltype(&xmlSchemaFreeValidCtxt)> ctxt(xmlSchemaNewValidCtxt(schema),
                                                                                   xmlSchemaFreeValidCtxt);
        xmlSchemaSetValidStructuredErrors(ctxt.get(), Collect, &errors);
        if (xmlSchemaValidateDoc(ctxt.get(), doc.get()) != 0 && errors.empty())
            errors.push_back("invalid");
        return errors;
    }

private:
#if LIBXML_VERSION >= 21200
    static void Collect(void* user, const xmlError* error)
#else
    static void Collect(void* user, xmlErrorPtr error)
#endif
    {
        std::string message = error->message != nullptr ? error->message : "";
        const size_t expected = message.find(" Expected is");
        if (expected != std::string::npos)
            message.resize(expected);
        while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
            message.pop_back();
        static_cast<std::vector<std::string>*>(user)->push_back(message);
    }

    std::map<std::string, xmlSchemaPtr> m_schemas;
};

// The errors of `written` that its source did not have, each as often as it occurs more often.
inline std::vector<std::string> NewErrors(std::vector<std::string> written, const std::vector<std::string>& source)
{
    for (const std::string& known : source) {
        const auto found = std::find(written.begin(), written.end(), known);
        if (found != written.end())
            written.erase(found);
    }
    return written;
}
