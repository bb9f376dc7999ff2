// CSclModel: the files of the commands. The source (a gzip template of the program folder or the
// relay's master ICD) is read through the SAX parser, the target is written through a save file
// that replaces the old one only when the whole source was copied.
#include "iec61850/SclModel.h"
#include "iec61850/SclAttributeText.h"
#include "iec61850/SclFileInput.h"

#include "common/FileChooser.h"
#include "common/Host.h"
#include "common/MessageCatalog.h"
#include "common/ProgramContext.h"
#include "common/Utf8.h"
#include "model/Device.h"
#include "platform/ProgramFiles.h"

#include <QDir>
#include <QSaveFile>
#include <QTemporaryFile>

#include <libxml/parser.h>
#include <libxml/xmlwriter.h>
#include <zlib.h>

#include <cstring>
#include <memory>

namespace {

// A source that holds more than this, decompressed, is refused as broken.
constexpr size_t kMaxSourceBytes = size_t{256} << 20;

std::string_view AsText(const xmlChar* text)
{
    return text != nullptr ? std::string_view(reinterpret_cast<const char*>(text)) : std::string_view();
}

IcdAttributePairs Pairs(const xmlChar** atts)
{
    IcdAttributePairs pairs;
    for (; atts != nullptr && atts[0] != nullptr; atts += 2) {
        const std::string_view value = AsText(atts[1]);
        pairs.emplace_back(AsText(atts[0]), HasXmlReference(value) ? DecodeXmlReferences(value) : std::string(value));
    }
    return pairs;
}

// The parse in progress: the model and whether the source referred to an entity this parser
// does not define (its text would be lost).
struct SaxPass {
    CSclModel* model;
    bool unresolvedReference = false;
    std::vector<std::string>* doTypeIds = nullptr;  // the pass that lists the DOTypes
};

CSclModel& ModelOf(void* user)
{
    return *static_cast<SaxPass*>(user)->model;
}

void SclWriterStartDocument(void* user)
{
    ModelOf(user).OnWriterStartDocument();
}

void SclWriterEndDocument(void* user)
{
    ModelOf(user).OnWriterEndDocument();
}

void SclWriterStartElement(void* user, const xmlChar* name, const xmlChar** atts)
{
    ModelOf(user).OnWriterStartElement(AsText(name), Pairs(atts));
}

void SclWriterEndElement(void* user, const xmlChar* name)
{
    ModelOf(user).OnWriterEndElement(AsText(name));
}

void SclWriterCharacters(void* user, const xmlChar* text, int length)
{
    if (length > 0)
        ModelOf(user).OnWriterCharacters(std::string_view(reinterpret_cast<const char*>(text), static_cast<size_t>(length)));
}

void SclWriterComment(void* user, const xmlChar* text)
{
    ModelOf(user).OnWriterComment(AsText(text));
}

void SclWriterProcessingInstruction(void* user, const xmlChar* target, const xmlChar* data)
{
    ModelOf(user).OnWriterProcessingInstruction(AsText(target), AsText(data));
}

void SclExtRefStartElement(void* user, const xmlChar* name, const xmlChar** atts)
{
    ModelOf(user).OnExtRefElement(AsText(name), Pairs(atts));
}

void SclDoTypeStartElement(void* user, const xmlChar* name, const xmlChar** atts)
{
    if (AsText(name) != "DOType")
        return;
    for (const auto& [attName, value] : Pairs(atts)) {
        if (attName == "id")
            static_cast<SaxPass*>(user)->doTypeIds->push_back(value);
    }
}

void SclReference(void* user, const xmlChar* /*name*/)
{
    static_cast<SaxPass*>(user)->unresolvedReference = true;
}

// The element callbacks with qualified names and the namespace declarations among the
// attributes, so that a copy keeps them as the source has them. No entity or DTD declaration is
// kept and no external one is loaded.
xmlSAXHandler WriterHandler()
{
    xmlSAXHandler handler;
    std::memset(&handler, 0, sizeof handler);
    handler.initialized = 1;
    handler.startDocument = SclWriterStartDocument;
    handler.endDocument = SclWriterEndDocument;
    handler.startElement = SclWriterStartElement;
    handler.endElement = SclWriterEndElement;
    handler.characters = SclWriterCharacters;
    handler.comment = SclWriterComment;
    handler.processingInstruction = SclWriterProcessingInstruction;
    handler.reference = SclReference;
    return handler;
}

xmlSAXHandler StartElementHandler(startElementSAXFunc startElement)
{
    xmlSAXHandler handler;
    std::memset(&handler, 0, sizeof handler);
    handler.initialized = 1;
    handler.startElement = startElement;
    handler.reference = SclReference;
    return handler;
}

// Runs one SAX pass over `path` (plain or gzip): 0 when the whole file was read and is
// well-formed, else the parser's error (-1 when there is none to give).
int ParseSource(const QString& path, xmlSAXHandler handler, SaxPass& pass)
{
    GzFilePtr file(gzopen(QFile::encodeName(path).constData(), "rb"));
    if (!file)
        return -1;
    SclFileInput input{file.get(), kMaxSourceBytes};
    ParserCtxtPtr ctxt(xmlCreateIOParserCtxt(&handler, &pass, ReadSclFileInput, nullptr, &input, XML_CHAR_ENCODING_NONE));
    if (!ctxt)
        return -1;
    const int parsed = xmlParseDocument(ctxt.get());
    if (parsed == 0 && ctxt->wellFormed != 0 && !input.readError && !input.tooLarge && !pass.unresolvedReference)
        return 0;
    return ctxt->errNo != 0 ? ctxt->errNo : -1;
}

int WriteToSaveFile(void* context, const char* buffer, int length)
{
    auto* file = static_cast<QSaveFile*>(context);
    return file->write(buffer, length) == length ? length : -1;
}

int KeepSaveFileOpen(void* /*context*/)
{
    return 0;
}

// The bytes as a temporary file of the system's temporary folder, removed when it goes.
std::unique_ptr<QTemporaryFile> TemporaryCopy(const std::vector<uint8_t>& bytes)
{
    auto file = std::make_unique<QTemporaryFile>(QDir::temp().filePath("zltXXXXXX"));
    if (!file->open())
        return nullptr;
    const auto size = static_cast<qint64>(bytes.size());
    if (file->write(reinterpret_cast<const char*>(bytes.data()), size) != size || !file->flush())
        return nullptr;
    file->close();
    return file;
}

const std::vector<std::pair<QString, QString>> kIcdFilters = {{"ICD Files (*.icd)", "*.icd"},
                                                              {"All Files (*.*)", "*.*"}};
const std::vector<std::pair<QString, QString>> kCidFilters = {
    {"CID Files (*.cid)", "*.cid"}, {"IID Files (*.iid)", "*.iid"}, {"All Files (*.*)", "*.*"}};

} // namespace

void CSclModel::CollectDoTypes(const QString& input)
{
    m_doTypeIds.clear();
    SaxPass pass{this, false, &m_doTypeIds};
    ParseSource(input, StartElementHandler(SclDoTypeStartElement), pass);
}

int CSclModel::TransformFile(const QString& input, const QString& output)
{
    CollectDoTypes(input);
    QSaveFile target(output);
    if (!target.open(QIODevice::WriteOnly))
        return -1;
    xmlOutputBufferPtr out = xmlOutputBufferCreateIO(WriteToSaveFile, KeepSaveFileOpen, &target, nullptr);
    if (out == nullptr)
        return -1;
    m_writer = xmlNewTextWriter(out);  // owns `out` from here on
    if (m_writer == nullptr) {
        xmlOutputBufferClose(out);
        return -1;
    }
    xmlTextWriterSetIndentString(m_writer, reinterpret_cast<const xmlChar*>(" "));
    xmlTextWriterSetIndent(m_writer, 1);
    SaxPass pass{this};
    const int result = ParseSource(input, WriterHandler(), pass);
    xmlFreeTextWriter(m_writer);  // flushes what is left into the save file
    m_writer = nullptr;
    if (result != 0) {
        target.cancelWriting();
        return result;
    }
    return target.commit() ? 0 : -1;
}

int CSclModel::TransformScl(const std::vector<uint8_t>& source, const QString& output)
{
    const std::unique_ptr<QTemporaryFile> copy = TemporaryCopy(source);
    if (!copy)
        return -1;
    return TransformFile(copy->fileName(), output);
}

int CSclModel::ImportExtRefs(const std::vector<uint8_t>& file)
{
    if (file.empty())
        return 0;
    const std::unique_ptr<QTemporaryFile> copy = TemporaryCopy(file);
    if (!copy)
        return -1;
    SaxPass pass{this};
    return ParseSource(copy->fileName(), StartElementHandler(SclExtRefStartElement), pass);
}

void CSclModel::OnExtRefElement(std::string_view name, const IcdAttributePairs& atts)
{
    if (name != "ExtRef")
        return;
    std::string_view intAddr;
    for (const auto& [attName, value] : atts) {
        if (attName == "intAddr")
            intAddr = value;
    }
    intAddr = intAddr.substr(0, intAddr.find(':'));
    const auto rowNumber = [](std::string_view digits) {
        int n = 0;
        for (size_t i = 0; i < digits.size() && digits[i] >= '0' && digits[i] <= '9' && n < 100000; ++i)
            n = n * 10 + (digits[i] - '0');
        return n;
    };
    IcdGooseInput* row = nullptr;
    if (intAddr.starts_with("NI")) {
        const int n = rowNumber(intAddr.substr(2));
        if (n >= 1 && static_cast<size_t>(n) <= m_niRows.size())
            row = &m_niRows[static_cast<size_t>(n - 1)];
    } else if (intAddr.starts_with("ANI")) {
        const int n = rowNumber(intAddr.substr(3));
        if (n >= 1 && static_cast<size_t>(n) <= m_aniRows.size())
            row = &m_aniRows[static_cast<size_t>(n - 1)];
    }
    if (row == nullptr)
        return;
    const std::pair<std::string_view, std::string*> fields[] = {
        {"iedName", &row->iedName}, {"ldInst", &row->ldInst}, {"prefix", &row->prefix}, {"lnClass", &row->lnClass},
        {"lnInst", &row->lnInst},   {"doName", &row->doName}, {"daName", &row->daName}};
    for (const auto& [attName, value] : atts) {
        for (const auto& [field, target] : fields) {
            if (attName == field)
                *target = value;
        }
    }
}

std::optional<QString> CSclModel::TemplatePath() const
{
    const CParameter* version = Item("PrgVersion");
    const std::optional<QString> folder = platform::CProgramFiles::FindData("ICD");
    if (version == nullptr || !folder)
        return std::nullopt;
    std::string name = "MICD";
    if (m_edition != kSclEdition1)
        name += "ED2";
    if (m_edition == kSclEdition2_1)
        name += "Amd1";
    name += ValueOf("PrgVersion", "") + ".gz";
    // The version comes from the relay or a document: it names a file of the folder, never a path.
    const QString fileName = QString::fromStdString(name);
    if (!platform::SafeJoin(*folder, fileName))
        return std::nullopt;
    return platform::CProgramFiles::FindInFolder(*folder, fileName);
}

std::optional<QString> CSclModel::ChooseTarget(bool iid) const
{
    if (m_fileChooser == nullptr)
        return std::nullopt;
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Save;
    request.defaultExtension = iid ? "cid" : "icd";
    request.filters = iid ? kCidFilters : kIcdFilters;
    request.overwritePrompt = true;
    return m_fileChooser->ChooseFile(request);
}

// A target that could not be written and a source that was not whole are told; neither leaves a
// file behind.
int CSclModel::WriteAndReport(const std::function<int()>& transform)
{
    const int result = transform();
    if (result == -1)
        IHost::Current().AskMessage(kMsgCannotOpenFile, 0, {});
    else if (result != 0)
        IHost::Current().AskMessage(kMsgFileCorrupted, 0, {});
    return result;
}

bool CSclModel::CreateIcdFromTemplate()
{
    if (m_device == nullptr || Item("PrgVersion") == nullptr)
        return false;
    const std::optional<QString> source = TemplatePath();
    if (!source) {
        IHost::Current().ShowSystemMessage(std::string(kTemplateNotSupported), ProgramContext::Current().programName,
                                           SystemIcon::None);
        return false;
    }
    const std::optional<QString> target = ChooseTarget(false);
    if (target)
        WriteAndReport([&] { return TransformFile(*source, *target); });
    return true;
}

bool CSclModel::SaveFromDevice()
{
    const std::optional<QString> target = ChooseTarget(m_iidMode);
    if (!target)
        return false;
    ImportExtRefs(m_extRefFile);
    return WriteAndReport([&] { return TransformScl(m_masterFile, *target); }) == 0;
}
