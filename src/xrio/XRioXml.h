#pragma once
// Thin calls of the libxml2 text writer for the XRio blocks. The export ignores the results of
// single element calls; only the start and the end of the document count.

#include <libxml/xmlwriter.h>

#include <string>

namespace xrio_xml {

inline const xmlChar* X(const std::string& text)
{
    return reinterpret_cast<const xmlChar*>(text.c_str());
}

inline void Start(xmlTextWriterPtr writer, const std::string& name)
{
    xmlTextWriterStartElement(writer, X(name));
}

inline void Attribute(xmlTextWriterPtr writer, const std::string& name, const std::string& value)
{
    xmlTextWriterWriteAttribute(writer, X(name), X(value));
}

inline void End(xmlTextWriterPtr writer)
{
    xmlTextWriterEndElement(writer);
}

inline void Element(xmlTextWriterPtr writer, const std::string& name, const std::string& text)
{
    xmlTextWriterWriteElement(writer, X(name), X(text));
}

// A RIO block: Id when given, then Type and BlockType.
inline void StartBlock(xmlTextWriterPtr writer, const std::string& name, const std::string& blockType,
                       const std::string& id = {})
{
    Start(writer, name);
    if (!id.empty())
        Attribute(writer, "Id", id);
    Attribute(writer, "Type", "RIOBlock");
    Attribute(writer, "BlockType", blockType);
}

} // namespace xrio_xml
