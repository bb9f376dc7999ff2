// CXRioConverter: the XRio document as a whole, and its writing into the chosen file.

#include "xrio/XRioConverter.h"

#include "xrio/XRioXml.h"
#include "xrio/ZoneShapeScript.h"

#include <QSaveFile>
#include <QString>

#include <memory>

using namespace xrio_xml;

namespace {

// Objects of libxml2 must be released by its own functions, so the smart pointers need these
// deleters instead of delete.
struct BufferFree {
    void operator()(xmlBuffer* buffer) const { xmlBufferFree(buffer); }
};
struct WriterFree {
    void operator()(xmlTextWriter* writer) const { xmlFreeTextWriter(writer); }
};

} // namespace

bool CXRioConverter::ExportFile(const std::string& path, const XRioDistanceOptions& distanceOptions,
                                const XRioDifferentialOptions& differentialOptions)
{
    // The whole document is built in memory before the file is opened, so a failure while building
    // it leaves an existing target untouched. Empty text stands for that failure.
    const std::string document = ExportDocument(distanceOptions, differentialOptions);
    if (document.empty())
        return false;
    // A temporary file beside the target replaces it only once everything is on disk.
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // A short write, for example on a full disk, discards the temporary file and keeps the old
    // target. Success is known only from commit, which can still fail when it replaces the target.
    if (file.write(document.data(), static_cast<qint64>(document.size())) != static_cast<qint64>(document.size())) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

std::string CXRioConverter::ExportDocument(const XRioDistanceOptions& distanceOptions,
                                           const XRioDifferentialOptions& differentialOptions)
{
    // Must run first: WriteDocument is const and takes the values from the table as they stand.
    PrepareExportValues();
    // Declared before the writer and so destroyed after it. The writer still flushes into this
    // buffer when it is freed, on the early returns as well.
    const std::unique_ptr<xmlBuffer, BufferFree> buffer(xmlBufferCreate());
    if (!buffer)
        return {};
    std::unique_ptr<xmlTextWriter, WriterFree> writer(xmlNewTextWriterMemory(buffer.get(), 0));
    if (!writer)
        return {};
    xmlTextWriterSetIndentString(writer.get(), reinterpret_cast<const xmlChar*>("\t"));
    xmlTextWriterSetIndent(writer.get(), 1);
    if (!WriteDocument(writer.get(), distanceOptions, differentialOptions))
        return {};
    // The writer flushes into the buffer when it is released.
    writer.reset();
    // Copies the bytes by their length while the buffer is still alive, as the buffer frees its
    // content at the end of this function.
    return std::string(reinterpret_cast<const char*>(xmlBufferContent(buffer.get())),
                       static_cast<std::size_t>(xmlBufferLength(buffer.get())));
}

bool CXRioConverter::WriteDocument(xmlTextWriterPtr writer, const XRioDistanceOptions& distanceOptions,
                                   const XRioDifferentialOptions& differentialOptions) const
{
    if (xmlTextWriterStartDocument(writer, nullptr, "utf-8", nullptr) < 0)
        return false;
    // Both answers are taken once, so that the script, the CUSTOM blocks and the RIO blocks agree
    // on what the device has.
    const bool distance = HasDistance();
    const bool differential = HasDifferential();

    // Each Start is closed by an End at the same level, and an attribute has to follow its Start
    // directly, before any child element.
    Start(writer, "XRio");
    Element(writer, "Version", m_table.GetValue("Version"));
    Element(writer, "Language", m_table.GetValue("Language"));
    Start(writer, "RioConverter");
    Start(writer, "Properties");
    Element(writer, "Revision", m_table.GetValue("Revision"));
    Element(writer, "ChangeDate", m_table.GetValue("ChangeDate"));
    Element(writer, "Author", m_table.GetValue("Author"));
    End(writer);
    Start(writer, "ScriptReferences");
    End(writer);
    Start(writer, "Script");
    // The Script element is written in either case and stays empty without distance protection.
    // CDATA lets the script keep characters such as "<" and "&" unescaped.
    if (distance) {
        const std::string script(ZoneShapeScript());
        xmlTextWriterWriteCDATA(writer, X(script));
    }
    End(writer);
    End(writer);

    Start(writer, "CUSTOM");
    Element(writer, "Name", m_table.GetValue("CUSTOM_NAME"));
    Element(writer, "Description", m_table.GetValue("CUSTOM_DESC"));
    if (distance)
        WriteDistanceCustomBlocks(writer, distanceOptions);
    else
        WriteGeneralCustomBlock(writer);
    End(writer);

    Start(writer, "RIO");
    Attribute(writer, "Type", "RIOBlock");
    Attribute(writer, "BlockType", "RIO");
    Element(writer, "Name", "RIO");
    Element(writer, "Description", "Relay Interface by OMICRON");
    WriteDeviceBlock(writer);
    // Either block, both or neither may follow the device block, so a device without these
    // functions still gives a complete document.
    if (distance)
        WriteDistanceBlock(writer, distanceOptions);
    if (differential)
        WriteDifferentialBlock(writer, differentialOptions);
    End(writer);

    End(writer);
    return xmlTextWriterEndDocument(writer) >= 0;
}
