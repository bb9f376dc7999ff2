#include "iec61850/SclConfigurator.h"
#include "iec61850/SclFileInput.h"

#include "common/Host.h"
#include "common/MessageCatalog.h"
#include "common/ProgramContext.h"
#include "common/StringTools.h"
#include "common/Utf8.h"

#include <libxml/parser.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <initializer_list>

namespace {

using Attributes = CSclConfigurator::Attributes;

std::string_view AsText(const unsigned char* text)
{
    return text != nullptr ? std::string_view(reinterpret_cast<const char*>(text)) : std::string_view();
}

// The value of an attribute, the last one when it occurs twice; empty when missing.
std::string_view AttrUtf8(const Attributes& atts, SclName name)
{
    return atts.Find(name).value_or(std::string_view());
}


// Plain ASCII, as nearly every value of an SCL file is, widens byte by byte; anything else goes
// through the full conversion.
std::u16string Utf16Of(std::string_view utf8)
{
    if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return std::u16string(utf8.begin(), utf8.end());
    return Utf8ToUtf16(utf8);
}

std::u16string Attr(const Attributes& atts, SclName name)
{
    return Utf16Of(AttrUtf8(atts, name));
}

// The fields of a record that take the attribute of their name, in one walk over the attributes
// (the last one wins when a name occurs twice), their texts kept by `texts`; a field whose
// attribute is missing is left alone. At most eleven fields.
struct AttrField {
    SclName name;
    SclText* target;
};

void AssignAttrs(const Attributes& atts, CSclTextPool& texts, std::initializer_list<AttrField> fields)
{
    SclName names[11];
    SclText* targets[11];
    size_t n = 0;
    for (const AttrField& field : fields) {
        if (n < std::size(names)) {
            names[n] = field.name;
            targets[n++] = field.target;
        }
    }
    atts.ForEachOf(std::span<const SclName>(names, n),
                   [&](size_t index, std::string_view value) { *targets[index] = texts.Add(value); });
}

bool AttrIsTrue(const Attributes& atts, SclName name)
{
    return AttrUtf8(atts, name) == "true";
}

// The leading decimal number of a text (blanks and a sign before it allowed), 0 when none;
// beyond the 32-bit range it stops at the nearest limit.
int32_t LeadingDecimal(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min<int64_t>(value * 10 + (text[i] - '0'), int64_t{INT32_MAX} + 1);
    if (negative)
        return static_cast<int32_t>(-value);
    return static_cast<int32_t>(std::min<int64_t>(value, INT32_MAX));
}

int32_t AttrDecimal(const Attributes& atts, SclName name)
{
    return LeadingDecimal(AttrUtf8(atts, name));
}

bool IsSpace(char16_t c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

std::u16string Trimmed(std::u16string_view text)
{
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back()))
        text.remove_suffix(1);
    return std::u16string(text);
}

// The first record that `match` accepts, in file order; none when no record does.
template <class T, class Match>
T* FirstWhere(std::vector<T>& records, Match match)
{
    const auto found = std::find_if(records.begin(), records.end(), match);
    return found == records.end() ? nullptr : &*found;
}

template <class T, class Match>
T* FirstWhere(const std::vector<std::unique_ptr<T>>& records, Match match)
{
    const auto found = std::find_if(records.begin(), records.end(), [&](const auto& record) { return match(*record); });
    return found == records.end() ? nullptr : found->get();
}

template <class T>
T* Current(std::optional<T>& record)
{
    return record ? &*record : nullptr;
}

// Appends the object under construction to its owner's records (none without an owner); it
// stops being current either way.
template <class T, class Owner>
void AppendCurrent(std::optional<T>& current, Owner* owner, std::vector<T> Owner::*records)
{
    if (current && owner != nullptr)
        (owner->*records).push_back(std::move(*current));
    current.reset();
}

// The parse in progress: the configurator, the address of the SCL namespace once matched (the
// parser keeps one copy of each namespace name) and the codes of the names met.
struct ImportPass {
    CSclConfigurator* scl;
    const xmlChar* sclUri = nullptr;
    CSclNameCache names;
};

// An element of the SCL namespace, or of none: files of tools that declare no namespace are read
// as before. Elements of other namespaces (private extensions) are not ours, whatever their name.
bool IsSclElement(ImportPass& pass, const xmlChar* uri)
{
    if (uri == nullptr || uri == pass.sclUri)
        return true;
    if (AsText(uri) != CSclConfigurator::kSclNamespace)
        return false;
    pass.sclUri = uri;
    return true;
}

// The SAX callbacks hand every event to the configurator of the pass that is the parser's user data.
void SclImportStartElement(void* user, const xmlChar* localName, const xmlChar* /*prefix*/, const xmlChar* uri,
                           int /*namespaceCount*/, const xmlChar** /*namespaces*/, int attributeCount,
                           int /*defaulted*/, const xmlChar** attributes)
{
    auto& pass = *static_cast<ImportPass*>(user);
    if (IsSclElement(pass, uri))
        pass.scl->OnStartElement(pass.names.Of(localName), Attributes(attributes, attributeCount, pass.names));
}

void SclImportEndElement(void* user, const xmlChar* localName, const xmlChar* /*prefix*/, const xmlChar* uri)
{
    auto& pass = *static_cast<ImportPass*>(user);
    if (IsSclElement(pass, uri))
        pass.scl->OnEndElement(pass.names.Of(localName));
}

void SclImportCharacters(void* user, const xmlChar* text, int length)
{
    if (length > 0)
        static_cast<ImportPass*>(user)->scl->OnCharacters(
            std::string_view(reinterpret_cast<const char*>(text), static_cast<size_t>(length)));
}

void SclImportReference(void* user, const xmlChar* name)
{
    static_cast<ImportPass*>(user)->scl->OnReference(AsText(name));
}

// Start element, end element and characters, and the reference to an unknown entity; every other
// slot stays empty, so that no entity or DTD declaration is kept and the parser's messages go
// nowhere.
xmlSAXHandler SclImportHandler()
{
    xmlSAXHandler handler;
    std::memset(&handler, 0, sizeof handler);
    handler.initialized = XML_SAX2_MAGIC;  // the callbacks with namespaces
    handler.startElementNs = SclImportStartElement;
    handler.endElementNs = SclImportEndElement;
    handler.characters = SclImportCharacters;
    handler.reference = SclImportReference;
    return handler;
}

} // namespace

int CSclConfigurator::ParseFile(const std::string& path)
{
    Clear();
    m_outcome = ReadOutcome::CannotOpen;
    GzFilePtr file(gzopen(path.c_str(), "rb"));
    if (!file)
        return -1;
    SclFileInput input{file.get(), kMaxFileBytes};
    xmlSAXHandler handler = SclImportHandler();
    ImportPass pass{this, nullptr, {}};
    ParserCtxtPtr ctxt(xmlCreateIOParserCtxt(&handler, &pass, ReadSclFileInput, nullptr, &input, XML_CHAR_ENCODING_NONE));
    if (!ctxt)
        return -1;
    // No entity substitution, no DTD loading (the defaults kept) and never the network.
    xmlCtxtUseOptions(ctxt.get(), XML_PARSE_NONET);
    m_parser = ctxt.get();
    const int parsed = xmlParseDocument(ctxt.get());
    m_parser = nullptr;
    const bool wellFormed = parsed == 0 && ctxt->wellFormed != 0;
    if (!wellFormed || input.readError || input.tooLarge || m_unresolvedReference || m_valueTooLong) {
        Clear();
        m_outcome = input.readError ? ReadOutcome::CannotOpen : ReadOutcome::Corrupted;
        return -1;
    }
    m_outcome = ReadOutcome::Read;
    return 0;
}

void CSclConfigurator::Clear()
{
    m_state = ParseState::TopLevel;
    m_outcome = ReadOutcome::NotRead;
    m_unresolvedReference = false;
    m_valueTooLong = false;
    m_ied.reset();
    m_accessPoint.reset();
    m_lDevice.reset();
    m_connectedAp.reset();
    m_gse.reset();
    m_dataSet.reset();
    m_fcdas.clear();
    m_reportControl.reset();
    m_pType.clear();
    m_pText.reset();
    m_subNetworkName.clear();
    m_lnName.clear();
    m_ieds.clear();
    m_connectedAps.clear();
    m_texts.Clear();
}

// The elements that each state reads: the record the element starts, and the state that follows.
// An element in any other state, and every element not listed, changes nothing; most elements of a
// file (the data type templates, the DOIs of the LNs) are none that the state reads.
void CSclConfigurator::OnStartElement(SclName name, const Attributes& atts)
{
    using S = ParseState;
    using C = CSclConfigurator;
    using N = SclName;
    struct Start {
        S state;
        SclName element;
        void (CSclConfigurator::*start)(const Attributes&);
        S next;
    };
    static constexpr Start kStarts[] = {
        {S::TopLevel, N::IED, &C::StartIed, S::Ied},
        {S::TopLevel, N::SubNetwork, &C::StartSubNetwork, S::SubNetwork},
        {S::SubNetwork, N::ConnectedAP, &C::StartConnectedAp, S::ConnectedAp},
        {S::ConnectedAp, N::Address, nullptr, S::ConnectedApAddress},
        {S::ConnectedAp, N::GSE, &C::StartGse, S::Gse},
        {S::Gse, N::Address, nullptr, S::GseAddress},
        {S::ConnectedApAddress, N::P, &C::StartP, S::ConnectedApAddress},
        {S::GseAddress, N::P, &C::StartP, S::GseAddress},
        {S::Ied, N::AccessPoint, &C::StartAccessPoint, S::AccessPoint},
        {S::AccessPoint, N::LDevice, &C::StartLDevice, S::LDevice},
        {S::LDevice, N::LN0, &C::StartLn, S::Ln},
        {S::LDevice, N::LN, &C::StartLn, S::Ln},
        {S::Ln, N::DataSet, &C::StartDataSet, S::DataSet},
        {S::Ln, N::ReportControl, &C::StartReportControl, S::ReportControl},
        {S::Ln, N::Inputs, nullptr, S::Inputs},
        {S::DataSet, N::FCDA, &C::AddFcda, S::DataSet},
        {S::ReportControl, N::TrgOps, &C::ReadTrgOps, S::ReportControl},
        {S::ReportControl, N::OptFields, &C::ReadOptFields, S::ReportControl},
        {S::Inputs, N::ExtRef, &C::StartExtRef, S::Inputs},
    };
    if (name == N::Other)
        return;
    for (const Start& row : kStarts) {
        if (row.state == m_state && row.element == name) {
            if (row.start != nullptr)
                (this->*row.start)(atts);
            m_state = row.next;
            return;
        }
    }
    if (name == N::GSEControl)
        StartGseControl(atts);
}

void CSclConfigurator::StartIed(const Attributes& atts)
{
    m_ied = std::make_unique<SclIed>();
    AssignAttrs(atts, m_texts,
                {{SclName::name, &m_ied->name}, {SclName::manufacturer, &m_ied->manufacturer},
                 {SclName::type, &m_ied->type}});
}

void CSclConfigurator::StartSubNetwork(const Attributes& atts)
{
    m_subNetworkName = Attr(atts, SclName::name);
}

void CSclConfigurator::StartConnectedAp(const Attributes& atts)
{
    m_connectedAp = std::make_unique<SclConnectedAp>();
    m_connectedAp->apName = Attr(atts, SclName::apName);
    m_connectedAp->iedName = Attr(atts, SclName::iedName);
    m_connectedAp->subNetworkName = m_subNetworkName;
}

void CSclConfigurator::StartGse(const Attributes& atts)
{
    m_gse.emplace();
    m_gse->ldInst = Attr(atts, SclName::ldInst);
    m_gse->cbName = Attr(atts, SclName::cbName);
}

void CSclConfigurator::StartP(const Attributes& atts)
{
    m_pType = AttrUtf8(atts, SclName::type);
    m_pText.reset();
}

void CSclConfigurator::StartAccessPoint(const Attributes& atts)
{
    m_accessPoint.emplace();
    m_accessPoint->name = m_texts.Add(AttrUtf8(atts, SclName::name));
    m_accessPoint->clock = AttrIsTrue(atts, SclName::clock);
}

void CSclConfigurator::StartLDevice(const Attributes& atts)
{
    m_lDevice.emplace();
    m_lDevice->inst = m_texts.Add(AttrUtf8(atts, SclName::inst));
}

// The LN's name is prefix + lnClass + inst, missing attributes counting as empty.
void CSclConfigurator::StartLn(const Attributes& atts)
{
    static constexpr SclName kParts[] = {SclName::prefix, SclName::lnClass, SclName::inst};
    std::string_view parts[3];
    atts.ForEachOf(kParts, [&](size_t n, std::string_view value) { parts[n] = value; });
    m_lnName.clear();
    for (const std::string_view part : parts)
        m_lnName.append(part);
}

void CSclConfigurator::StartDataSet(const Attributes& atts)
{
    m_dataSet.emplace();
    m_fcdas.clear();  // those of a dataset that never ended
    m_dataSet->name = m_texts.Add(AttrUtf8(atts, SclName::name));
    m_dataSet->lnName = m_texts.Add(m_lnName);
}

void CSclConfigurator::AddFcda(const Attributes& atts)
{
    if (!m_dataSet)
        return;
    SclFcda& f = m_fcdas.emplace_back();
    AssignAttrs(atts, m_texts,
                {{SclName::fc, &f.fc}, {SclName::lnClass, &f.lnClass}, {SclName::lnInst, &f.lnInst},
                 {SclName::prefix, &f.prefix}, {SclName::ldInst, &f.ldInst}, {SclName::doName, &f.doName},
                 {SclName::daName, &f.daName}});
}

// Whatever the state, a GSE control block is read as one inside an LN0.
void CSclConfigurator::StartGseControl(const Attributes& atts)
{
    m_state = ParseState::Ln;
    if (!m_lDevice)
        return;
    SclGseControl& control = m_lDevice->gseControls.emplace_back();
    AssignAttrs(atts, m_texts,
                {{SclName::name, &control.name}, {SclName::appID, &control.appID}, {SclName::datSet, &control.datSet}});
    control.confRev = AttrDecimal(atts, SclName::confRev);
    control.goose = AttrUtf8(atts, SclName::type) == "GOOSE";
    m_state = ParseState::GseControl;
}

void CSclConfigurator::StartReportControl(const Attributes& atts)
{
    m_reportControl.emplace();
    SclReportControl& rc = *m_reportControl;
    static constexpr SclName kNames[] = {SclName::name,    SclName::rptID,    SclName::datSet, SclName::intgPd,
                                         SclName::bufTime, SclName::buffered, SclName::indexed};
    atts.ForEachOf(kNames, [&](size_t n, std::string_view value) {
        switch (n) {
        case 0: rc.name = m_texts.Add(value); break;
        case 1: rc.rptID = m_texts.Add(value); break;
        case 2: rc.datSet = m_texts.Add(value); break;
        case 3: rc.intgPd = LeadingDecimal(value); break;
        case 4: rc.bufTime = LeadingDecimal(value); break;
        case 5: rc.buffered = value == "true"; break;
        default: rc.indexed = value == "true"; break;  // on unless the file says otherwise
        }
    });
}

// The trigger options in the order the file gives them; includeAll="true" turns all on and ends
// the reading. An option left out keeps the schema's default (gi on, the others off): this
// program's own files write TrgOps without gi, and a relay configured from them must keep it.
void CSclConfigurator::ReadTrgOps(const Attributes& atts)
{
    if (!m_reportControl)
        return;
    SclReportControl& rc = *m_reportControl;
    static constexpr SclName kNames[] = {SclName::dchg,   SclName::qchg, SclName::dupd,
                                         SclName::period, SclName::gi,   SclName::includeAll};
    bool* const options[] = {&rc.dchg, &rc.qchg, &rc.dupd, &rc.period, &rc.gi};
    bool all = false;
    atts.ForEachOf(kNames, [&](size_t n, std::string_view value) {
        const bool on = value == "true";
        if (all)
            return;
        if (n < std::size(options)) {
            *options[n] = on;
        } else if (on) {
            for (bool* option : options)
                *option = true;
            all = true;
        }
    });
}

// A field left out keeps the schema's default (bufOvfl on, the others off): this program writes
// bufOvfl only with the Edition 2 extensions.
void CSclConfigurator::ReadOptFields(const Attributes& atts)
{
    if (!m_reportControl)
        return;
    SclReportControl& rc = *m_reportControl;
    static constexpr SclName kNames[] = {SclName::seqNum,  SclName::timeStamp, SclName::dataSet,   SclName::reasonCode,
                                         SclName::dataRef, SclName::entryID,   SclName::configRef, SclName::bufOvfl};
    bool* const fields[] = {&rc.seqNum,  &rc.timeStamp, &rc.dataSet,   &rc.reasonCode,
                            &rc.dataRef, &rc.entryID,   &rc.configRef, &rc.bufOvfl};
    // In the file's order, so that a field given twice keeps its last value.
    atts.ForEachOf(kNames, [&](size_t n, std::string_view value) { *fields[n] = value == "true"; });
}

void CSclConfigurator::StartExtRef(const Attributes& atts)
{
    if (!m_lDevice)
        return;
    SclExtRef& ref = m_lDevice->extRefs.emplace_back();
    AssignAttrs(atts, m_texts,
                {{SclName::iedName, &ref.iedName}, {SclName::ldInst, &ref.ldInst}, {SclName::prefix, &ref.prefix},
                 {SclName::lnClass, &ref.lnClass}, {SclName::lnInst, &ref.lnInst}, {SclName::doName, &ref.doName},
                 {SclName::daName, &ref.daName}, {SclName::desc, &ref.desc}});
    const std::string_view intAddr = AttrUtf8(atts, SclName::intAddr);
    // ':' is one byte in UTF-8, so the UTF-8 text splits where the wide one would.
    const size_t colon = intAddr.find(':');
    ref.intAddr = m_texts.Add(intAddr.substr(0, colon));
    if (colon != std::string_view::npos)
        ref.intAddrTail = m_texts.Add(intAddr.substr(colon + 1));
}

void CSclConfigurator::OnEndElement(SclName name)
{
    using S = ParseState;
    using N = SclName;
    if (name == N::P) {
        StorePValue();
        m_pType.clear();
        m_pText.reset();
        return;
    }
    // By state, in the order of ParseState: the element that ends it (or either of two) and the
    // state it returns to.
    struct End {
        S state;
        SclName element;
        SclName otherElement;
        S next;
    };
    static constexpr End kEnds[] = {
        {S::TopLevel, N::Other, N::Other, S::TopLevel},          {S::SubNetwork, N::SubNetwork, N::Other, S::TopLevel},
        {S::ConnectedAp, N::ConnectedAP, N::Other, S::SubNetwork}, {S::ConnectedApAddress, N::Address, N::Other, S::ConnectedAp},
        {S::Gse, N::GSE, N::Other, S::ConnectedAp},         {S::GseAddress, N::Address, N::Other, S::Gse},
        {S::Ied, N::IED, N::Other, S::TopLevel},            {S::AccessPoint, N::AccessPoint, N::Other, S::Ied},
        {S::LDevice, N::LDevice, N::Other, S::AccessPoint}, {S::Ln, N::LN0, N::LN, S::LDevice},
        {S::ReportControl, N::ReportControl, N::Other, S::Ln}, {S::DataSet, N::DataSet, N::Other, S::Ln},
        {S::GseControl, N::GSEControl, N::Other, S::Ln},    {S::Inputs, N::Inputs, N::Other, S::Ln},
    };
    const End& end = kEnds[static_cast<size_t>(m_state)];
    const bool ends = end.state == m_state && name != N::Other && (name == end.element || name == end.otherElement);
    if (!ends)
        return;
    // What the element's end completes.
    switch (m_state) {
    case S::Ied:
        if (m_ied)
            m_ieds.push_back(std::move(m_ied));
        break;
    case S::SubNetwork:
        m_subNetworkName.clear();
        break;
    case S::AccessPoint:
        EndAccessPoint();
        break;
    case S::DataSet:
        if (m_dataSet)
            m_dataSet->fcdas.assign(m_fcdas.begin(), m_fcdas.end());
        m_fcdas.clear();
        AppendCurrent(m_dataSet, Current(m_lDevice), &SclLDevice::dataSets);
        break;
    case S::ReportControl:
        AppendCurrent(m_reportControl, Current(m_lDevice), &SclLDevice::reportControls);
        break;
    case S::ConnectedAp:
        if (m_connectedAp)
            m_connectedAps.push_back(std::move(m_connectedAp));
        break;
    case S::Gse:
        AppendCurrent(m_gse, m_connectedAp.get(), &SclConnectedAp::gses);
        break;
    case S::LDevice:
        AppendCurrent(m_lDevice, Current(m_accessPoint), &SclAccessPoint::lDevices);
        break;
    default:
        break;
    }
    m_state = end.next;
}

// The access point finds its ConnectedAP now, so the communication section must come first.
void CSclConfigurator::EndAccessPoint()
{
    if (!m_accessPoint)
        return;
    if (m_ied) {
        m_accessPoint->connectedAp = FindConnectedAp(m_accessPoint->name, m_ied->name);
        m_ied->accessPoints.push_back(std::move(*m_accessPoint));
    }
    m_accessPoint.reset();
}

void CSclConfigurator::OnCharacters(std::string_view text)
{
    if (m_pType.empty() || (m_state != ParseState::ConnectedApAddress && m_state != ParseState::GseAddress))
        return;
    // The parser may hand one value over in several chunks (around a character reference, at the
    // end of its buffer); the value is all of them, up to a length no address reaches.
    if (!m_pText)
        m_pText.emplace();
    if (m_pText->size() + text.size() > kMaxValueBytes) {
        m_valueTooLong = true;
        m_pText.reset();
        m_pType.clear();
        if (m_parser != nullptr)
            xmlStopParser(m_parser);
        return;
    }
    m_pText->append(text);
}

void CSclConfigurator::OnReference(std::string_view)
{
    m_unresolvedReference = true;
}

void CSclConfigurator::StorePValue()
{
    if (!m_pText || m_pType.empty())
        return;
    std::u16string value = Trimmed(Utf8ToUtf16(*m_pText));
    if (m_state == ParseState::ConnectedApAddress && m_connectedAp) {
        SclAddress& a = m_connectedAp->address;
        if (m_pType == "IP") {
            a.ip = std::move(value);
        } else if (m_pType == "IP-SUBNET") {
            a.ipSubnet = std::move(value);
        } else if (m_pType == "OSI-AP-Title") {
            std::replace(value.begin(), value.end(), u',', u'.');
            a.osiApTitle = std::move(value);
        } else if (m_pType == "OSI-AE-Qualifier") {
            a.osiAeQualifier = std::move(value);
        } else if (m_pType == "OSI-PSEL") {
            a.osiPsel = std::move(value);
        } else if (m_pType == "OSI-SSEL") {
            a.osiSsel = std::move(value);
        } else if (m_pType == "OSI-TSEL") {
            a.osiTsel = std::move(value);
        } else if (m_pType == "IP-GATEWAY") {
            a.ipGateway = std::move(value);
        }
    } else if (m_state == ParseState::GseAddress && m_gse) {
        if (m_pType == "VLAN-ID") {
            m_gse->vlanId = std::move(value);
        } else if (m_pType == "VLAN-PRIORITY") {
            m_gse->vlanPriority = std::move(value);
        } else if (m_pType == "MAC-Address") {
            UpperCaseAsciiW(value);
            m_gse->macAddress = std::move(value);
        } else if (m_pType == "APPID") {
            m_gse->appId = std::move(value);
        }
    }
}

SclIed* CSclConfigurator::SelectIed(const IedChooser& choose)
{
    // A file that could not be read is no file without compatible devices.
    if (m_outcome == ReadOutcome::CannotOpen || m_outcome == ReadOutcome::Corrupted) {
        IHost::Current().AskMessage(m_outcome == ReadOutcome::CannotOpen ? kMsgCannotOpenFile : kMsgFileCorrupted, 0, {});
        return nullptr;
    }
    std::vector<std::u16string> names;
    for (const auto& ied : m_ieds) {
        if (std::find(std::begin(kManufacturers), std::end(kManufacturers), ied->manufacturer) != std::end(kManufacturers))
            names.push_back(ied->name);
    }
    if (names.empty()) {
        IHost::Current().ShowSystemMessage(std::string(kNoCompatibleDevices), ProgramContext::Current().programName,
                                 SystemIcon::Warning);
        return nullptr;
    }
    const std::optional<std::u16string> chosen = choose(names);
    return chosen ? FindIed(*chosen) : nullptr;
}

SclIed* CSclConfigurator::FindIed(std::u16string_view name) const
{
    return FirstWhere(m_ieds, [&](const SclIed& ied) { return ied.name == name; });
}

SclConnectedAp* CSclConfigurator::FindConnectedAp(std::u16string_view apName, std::u16string_view iedName) const
{
    return FirstWhere(m_connectedAps,
                      [&](const SclConnectedAp& ap) { return ap.apName == apName && ap.iedName == iedName; });
}

SclGse* CSclConfigurator::FindGse(SclConnectedAp* connectedAp, std::u16string_view cbName, std::u16string_view ldInst)
{
    if (connectedAp == nullptr)
        return nullptr;
    return FirstWhere(connectedAp->gses, [&](const SclGse& gse) { return gse.cbName == cbName && gse.ldInst == ldInst; });
}

SclGseControl* CSclConfigurator::FindGseControl(SclLDevice* lDevice, std::u16string_view name)
{
    if (lDevice == nullptr)
        return nullptr;
    return FirstWhere(lDevice->gseControls, [&](const SclGseControl& control) { return control.name == name; });
}

SclReportControl* CSclConfigurator::FindReportControl(SclLDevice* lDevice, std::u16string_view name)
{
    if (lDevice == nullptr)
        return nullptr;
    const std::u16string numbered = std::u16string(name) + u"01";
    return FirstWhere(lDevice->reportControls,
                      [&](const SclReportControl& control) { return control.name == name || control.name == numbered; });
}

std::u16string CSclConfigurator::FindClockServerIp(std::u16string_view subNetworkName) const
{
    for (const auto& ied : m_ieds) {
        for (const SclAccessPoint& ap : ied->accessPoints) {
            if (ap.clock && ap.connectedAp != nullptr && ap.connectedAp->subNetworkName == subNetworkName)
                return ap.connectedAp->address.ip;
        }
    }
    return {};
}
