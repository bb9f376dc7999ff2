// CSclConfigurator: the external-reference file that the relay keeps for its subscriptions, sent
// in hexadecimal lines with its size and checksum.
#include "iec61850/SclConfigurator.h"

#include "comm/ComPort.h"
#include "common/ProgressLogDlg.h"
#include "common/Utf8.h"
#include "iec61850/Crc32.h"
#include "platform/Pump.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

#include <libxml/xmlwriter.h>

#include <array>
#include <cstdio>
#include <memory>

namespace {

constexpr size_t kLineBytes = 16;
constexpr uint8_t kFiller = 0;

std::string HexLine(size_t number, const std::vector<uint8_t>& file);

struct TextWriterFreer {
    void operator()(xmlTextWriterPtr writer) const { xmlFreeTextWriter(writer); }
};
using TextWriterPtr = std::unique_ptr<xmlTextWriter, TextWriterFreer>;

const xmlChar* Xml(const std::string& text)
{
    return reinterpret_cast<const xmlChar*>(text.c_str());
}

bool WriteAttribute(xmlTextWriterPtr writer, const char* name, std::u16string_view value)
{
    if (value.empty())
        return true;
    return xmlTextWriterWriteAttribute(writer, reinterpret_cast<const xmlChar*>(name), Xml(Utf16ToUtf8(value))) >= 0;
}

// An applied input names its source; one that is not keeps only its place in the relay.
bool WriteExtRef(xmlTextWriterPtr writer, const SclExtRef& ref)
{
    if (xmlTextWriterStartElement(writer, reinterpret_cast<const xmlChar*>("ExtRef")) < 0)
        return false;
    if (ref.applied) {
        const std::pair<const char*, const SclText*> attributes[] = {
            {"iedName", &ref.iedName}, {"lnClass", &ref.lnClass}, {"lnInst", &ref.lnInst},
            {"prefix", &ref.prefix},   {"ldInst", &ref.ldInst},   {"doName", &ref.doName},
            {"daName", &ref.daName}};
        for (const auto& [name, value] : attributes) {
            if (!WriteAttribute(writer, name, *value))
                return false;
        }
    }
    return WriteAttribute(writer, "intAddr", ref.intAddr) && xmlTextWriterEndElement(writer) >= 0;
}

bool WriteExtRefDocument(const QString& path, const SclLDevice& lDevice)
{
    TextWriterPtr writer(xmlNewTextWriterFilename(QFile::encodeName(path).constData(), 1));
    if (!writer)
        return false;
    if (xmlTextWriterStartDocument(writer.get(), nullptr, nullptr, nullptr) < 0 ||
        xmlTextWriterStartElement(writer.get(), reinterpret_cast<const xmlChar*>("I")) < 0)
        return false;
    for (const SclExtRef& ref : lDevice.extRefs) {
        if (!WriteExtRef(writer.get(), ref))
            return false;
    }
    if (xmlTextWriterEndDocument(writer.get()) < 0)
        return false;
    // The file is complete only once the writer has flushed and closed it.
    return xmlTextWriterFlush(writer.get()) >= 0;
}

} // namespace

// Line n carries the bytes from 16n, the last one the rest and filler: a size that is a multiple
// of 16 ends with a line of filler only.
std::vector<std::string> CSclConfigurator::ExtRefLines(const std::vector<uint8_t>& file)
{
    std::vector<std::string> lines;
    for (size_t n = 0; n < file.size() / kLineBytes + 1; ++n)
        lines.push_back(HexLine(n, file));
    return lines;
}

namespace {

std::string HexLine(size_t number, const std::vector<uint8_t>& file)
{
    std::array<char, 32> head{};
    std::snprintf(head.data(), head.size(), "s extrefiid=%02zx", number);
    std::string line = head.data();
    static constexpr char kDigits[] = "0123456789abcdef";
    for (size_t i = 0; i < kLineBytes; ++i) {
        const size_t at = number * kLineBytes + i;
        const uint8_t byte = at < file.size() ? file[at] : kFiller;
        line += kDigits[byte >> 4];
        line += kDigits[byte & 0x0F];
    }
    return line;
}

} // namespace

std::optional<std::vector<uint8_t>> CSclConfigurator::BuildExtRefFile(const SclLDevice& lDevice)
{
    QTemporaryFile temp(QDir::tempPath() + "/zltXXXXXX");
    if (!temp.open())
        return std::nullopt;
    const QString path = temp.fileName();
    temp.close();
    if (!WriteExtRefDocument(path, lDevice))
        return std::nullopt;
    QFile written(path);
    if (!written.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = written.readAll();
    if (bytes.isEmpty())
        return std::nullopt;
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// The relay must hold every line, the size and the checksum: a refused one leaves it with a
// file it cannot use, so the configuration does not count as done.
void CSclConfigurator::UploadExtRefs(const SclLDevice& lDevice)
{
    const std::optional<std::vector<uint8_t>> file = BuildExtRefFile(lDevice);
    if (!file || m_port == nullptr || m_stopped)
        return;
    OpenProgress(kOperationExtRefs);
    if (m_progress != nullptr) {
        m_progress->AddLine(" ________________________________");
        m_progress->AddLine("/STARTS WRITING EXT REFERENCES:  ");
    }
    const unsigned long crc = Crc32(file->data(), file->size()) & 0x7FFFFFFFu;
    const std::vector<std::string> lines = ExtRefLines(*file);
    if (m_progress != nullptr)
        m_progress->SetRange(0, static_cast<int>(lines.size()));
    bool sent = true;
    for (size_t n = 0; n < lines.size() && sent; ++n) {
        sent = TransactionSucceeded(Send(lines[n]));
        if (m_progress != nullptr)
            m_progress->SetPos(static_cast<int>(n));
    }
    sent = sent && TransactionSucceeded(Send("s extrefsize=" + std::to_string(file->size())));
    platform::PumpOneMessage();
    sent = sent && TransactionSucceeded(Send("s extrefcrc=" + std::to_string(crc)));
    platform::PumpOneMessage();
    if (!sent) {
        if (!m_stopped)
            ReportError("EXT REFERENCES NOT WRITTEN");
        m_stopped = true;
    }
}
