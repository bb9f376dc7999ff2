#include "iec61850/SclConfigurator.h"
#include "iec61850/SclAttributeText.h"
#include "iec61850/SclFileInput.h"

#include "common/Host.h"
#include "common/ProgramContext.h"
#include "common/StringTools.h"
#include "common/Utf8.h"

#include <libxml/parser.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

using Attributes = CSclConfigurator::Attributes;

std::string_view AsText(const unsigned char* text)
{
    return text != nullptr ? std::string_view(reinterpret_cast<const char*>(text)) : std::string_view();
}

// The value of an attribute, the last one when it occurs twice; empty when missing.
std::string_view AttrUtf8(const Attributes& atts, std::string_view name)
{
    std::string_view value;
    for (const auto& att : atts) {
        if (att.name == name)
            value = att.value;
    }
    return value;
}

bool HasAttr(const Attributes& atts, std::string_view name)
{
    return std::any_of(atts.begin(), atts.end(), [name](const auto& att) { return att.name == name; });
}

std::u16string Attr(const Attributes& atts, std::string_view name)
{
    return Utf8ToUtf16(AttrUtf8(atts, name));
}

bool AttrIsTrue(const Attributes& atts, std::string_view name)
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

int32_t AttrDecimal(const Attributes& atts, std::string_view name)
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

// Appends the object under construction to its owner's records (none without an owner); it
// stops being current either way.
template <class T, class Owner>
void AppendCurrent(std::unique_ptr<T>& current, Owner* owner, std::vector<T> Owner::*records)
{
    if (current && owner != nullptr)
        (owner->*records).push_back(std::move(*current));
    current.reset();
}

// An element of the SCL namespace, or of none: files of tools that declare no namespace are read
// as before. Elements of other namespaces (private extensions) are not ours, whatever their name.
bool IsSclElement(const xmlChar* uri)
{
    return uri == nullptr || AsText(uri) == CSclConfigurator::kSclNamespace;
}

// The SAX callbacks hand every event to the configurator that is the parser's user data.
void SclImportStartElement(void* user, const xmlChar* localName, const xmlChar* /*prefix*/, const xmlChar* uri,
                           int /*namespaceCount*/, const xmlChar** /*namespaces*/, int attributeCount,
                           int /*defaulted*/, const xmlChar** attributes)
{
    if (!IsSclElement(uri))
        return;
    // Five pointers an attribute: local name, prefix, namespace, value start and value end. A
    // qualified attribute is not one of the schema's own, which carry no prefix.
    // A value with a reference left in it is decoded into `decoded`, which is sized up front so
    // that the views into it stay valid.
    Attributes atts;
    std::vector<std::string> decoded;
    decoded.reserve(static_cast<size_t>(attributeCount));
    for (int i = 0; i < attributeCount; ++i) {
        const xmlChar* const* a = attributes + 5 * i;
        if (a[1] != nullptr)
            continue;
        std::string_view value(reinterpret_cast<const char*>(a[3]), static_cast<size_t>(a[4] - a[3]));
        if (HasXmlReference(value))
            value = decoded.emplace_back(DecodeXmlReferences(value));
        atts.push_back({AsText(a[0]), value});
    }
    static_cast<CSclConfigurator*>(user)->OnStartElement(AsText(localName), atts);
}

void SclImportEndElement(void* user, const xmlChar* localName, const xmlChar* /*prefix*/, const xmlChar* uri)
{
    if (IsSclElement(uri))
        static_cast<CSclConfigurator*>(user)->OnEndElement(AsText(localName));
}

void SclImportCharacters(void* user, const xmlChar* text, int length)
{
    if (length > 0)
        static_cast<CSclConfigurator*>(user)->OnCharacters(
            std::string_view(reinterpret_cast<const char*>(text), static_cast<size_t>(length)));
}

void SclImportReference(void* user, const xmlChar* name)
{
    static_cast<CSclConfigurator*>(user)->OnReference(AsText(name));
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
    ParserCtxtPtr ctxt(xmlCreateIOParserCtxt(&handler, this, ReadSclFileInput, nullptr, &input, XML_CHAR_ENCODING_NONE));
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
    m_reportControl.reset();
    m_pType.clear();
    m_pText.reset();
    m_subNetworkName.clear();
    m_lnName.clear();
    m_ieds.clear();
    m_connectedAps.clear();
}

void CSclConfigurator::OnStartElement(std::string_view name, const Attributes& atts)
{
    using S = ParseState;
    if (name == "IED" && m_state == S::TopLevel) {
        m_ied = std::make_unique<SclIed>();
        m_ied->name = Attr(atts, "name");
        m_ied->manufacturer = Attr(atts, "manufacturer");
        m_ied->type = Attr(atts, "type");
        m_state = S::Ied;
    } else if (name == "SubNetwork" && m_state == S::TopLevel) {
        m_subNetworkName = Attr(atts, "name");
        m_state = S::SubNetwork;
    } else if (name == "ConnectedAP" && m_state == S::SubNetwork) {
        m_connectedAp = std::make_unique<SclConnectedAp>();
        m_connectedAp->apName = Attr(atts, "apName");
        m_connectedAp->iedName = Attr(atts, "iedName");
        m_connectedAp->subNetworkName = m_subNetworkName;
        m_state = S::ConnectedAp;
    } else if (name == "AccessPoint" && m_state == S::Ied) {
        m_accessPoint = std::make_unique<SclAccessPoint>();
        m_accessPoint->name = Attr(atts, "name");
        m_accessPoint->clock = AttrIsTrue(atts, "clock");
        m_state = S::AccessPoint;
    } else if (name == "LDevice" && m_state == S::AccessPoint) {
        m_lDevice = std::make_unique<SclLDevice>();
        m_lDevice->inst = Attr(atts, "inst");
        m_state = S::LDevice;
    } else if ((name == "LN0" || name == "LN") && m_state == S::LDevice) {
        m_lnName = Attr(atts, "prefix") + Attr(atts, "lnClass") + Attr(atts, "inst");
        m_state = S::Ln;
    } else if (name == "DataSet" && m_state == S::Ln) {
        m_dataSet = std::make_unique<SclDataSet>();
        m_dataSet->name = Attr(atts, "name");
        m_dataSet->lnName = m_lnName;
        m_state = S::DataSet;
    } else if (name == "FCDA" && m_state == S::DataSet) {
        if (m_dataSet)
            m_dataSet->fcdas.push_back({Attr(atts, "fc"), Attr(atts, "lnClass"), Attr(atts, "lnInst"),
                                        Attr(atts, "prefix"), Attr(atts, "ldInst"), Attr(atts, "doName"),
                                        Attr(atts, "daName")});
    } else if (name == "ReportControl" && m_state == S::Ln) {
        StartReportControl(atts);
        m_state = S::ReportControl;
    } else if (name == "TrgOps" && m_state == S::ReportControl) {
        ReadTrgOps(atts);
    } else if (name == "OptFields" && m_state == S::ReportControl) {
        ReadOptFields(atts);
    } else if (name == "GSEControl") {
        StartGseControl(atts);
    } else if (name == "Address" && m_state == S::ConnectedAp) {
        m_state = S::ConnectedApAddress;
    } else if (name == "Address" && m_state == S::Gse) {
        m_state = S::GseAddress;
    } else if (name == "GSE" && m_state == S::ConnectedAp) {
        m_gse = std::make_unique<SclGse>();
        m_gse->ldInst = Attr(atts, "ldInst");
        m_gse->cbName = Attr(atts, "cbName");
        m_state = S::Gse;
    } else if (name == "P" && (m_state == S::ConnectedApAddress || m_state == S::GseAddress)) {
        m_pType = AttrUtf8(atts, "type");
        m_pText.reset();
    } else if (name == "Inputs" && m_state == S::Ln) {
        m_state = S::Inputs;
    } else if (name == "ExtRef" && m_state == S::Inputs) {
        StartExtRef(atts);
    }
}

// Whatever the state, a GSE control block is read as one inside an LN0.
void CSclConfigurator::StartGseControl(const Attributes& atts)
{
    m_state = ParseState::Ln;
    if (!m_lDevice)
        return;
    SclGseControl control;
    control.name = Attr(atts, "name");
    control.appID = Attr(atts, "appID");
    control.confRev = AttrDecimal(atts, "confRev");
    control.goose = AttrUtf8(atts, "type") == "GOOSE";
    control.datSet = Attr(atts, "datSet");
    m_lDevice->gseControls.push_back(std::move(control));
    m_state = ParseState::GseControl;
}

void CSclConfigurator::StartReportControl(const Attributes& atts)
{
    m_reportControl = std::make_unique<SclReportControl>();
    SclReportControl& rc = *m_reportControl;
    rc.name = Attr(atts, "name");
    rc.rptID = Attr(atts, "rptID");
    rc.datSet = Attr(atts, "datSet");
    rc.intgPd = AttrDecimal(atts, "intgPd");
    rc.bufTime = AttrDecimal(atts, "bufTime");
    rc.buffered = AttrIsTrue(atts, "buffered");
    if (HasAttr(atts, "indexed"))
        rc.indexed = AttrIsTrue(atts, "indexed");
}

// The trigger options in the order the file gives them; includeAll="true" turns all on and ends
// the reading. An option left out keeps the schema's default (gi on, the others off): this
// program's own files write TrgOps without gi, and a relay configured from them must keep it.
void CSclConfigurator::ReadTrgOps(const Attributes& atts)
{
    if (!m_reportControl)
        return;
    SclReportControl& rc = *m_reportControl;
    const std::pair<std::string_view, bool*> options[] = {
        {"dchg", &rc.dchg}, {"qchg", &rc.qchg}, {"dupd", &rc.dupd}, {"period", &rc.period}, {"gi", &rc.gi}};
    for (const auto& att : atts) {
        const std::string_view name = att.name;
        const bool on = att.value == "true";
        if (name == "includeAll" && on) {
            for (const auto& option : options)
                *option.second = true;
            return;
        }
        for (const auto& option : options) {
            if (name == option.first)
                *option.second = on;
        }
    }
}

// A field left out keeps the schema's default (bufOvfl on, the others off): this program writes
// bufOvfl only with the Edition 2 extensions.
void CSclConfigurator::ReadOptFields(const Attributes& atts)
{
    if (!m_reportControl)
        return;
    SclReportControl& rc = *m_reportControl;
    const std::pair<std::string_view, bool*> fields[] = {
        {"seqNum", &rc.seqNum},         {"timeStamp", &rc.timeStamp}, {"dataSet", &rc.dataSet},
        {"reasonCode", &rc.reasonCode}, {"dataRef", &rc.dataRef},     {"entryID", &rc.entryID},
        {"configRef", &rc.configRef},   {"bufOvfl", &rc.bufOvfl}};
    for (const auto& field : fields) {
        if (HasAttr(atts, field.first))
            *field.second = AttrIsTrue(atts, field.first);
    }
}

void CSclConfigurator::StartExtRef(const Attributes& atts)
{
    if (!m_lDevice)
        return;
    SclExtRef ref;
    ref.iedName = Attr(atts, "iedName");
    ref.ldInst = Attr(atts, "ldInst");
    ref.prefix = Attr(atts, "prefix");
    ref.lnClass = Attr(atts, "lnClass");
    ref.lnInst = Attr(atts, "lnInst");
    ref.doName = Attr(atts, "doName");
    ref.daName = Attr(atts, "daName");
    ref.desc = Attr(atts, "desc");
    const std::u16string intAddr = Attr(atts, "intAddr");
    const size_t colon = intAddr.find(u':');
    ref.intAddr = intAddr.substr(0, colon);
    if (colon != std::u16string::npos)
        ref.intAddrTail = intAddr.substr(colon + 1);
    m_lDevice->extRefs.push_back(std::move(ref));
}

void CSclConfigurator::OnEndElement(std::string_view name)
{
    using S = ParseState;
    if (name == "IED" && m_state == S::Ied) {
        if (m_ied)
            m_ieds.push_back(std::move(m_ied));
        m_state = S::TopLevel;
    } else if (name == "SubNetwork" && m_state == S::SubNetwork) {
        m_subNetworkName.clear();
        m_state = S::TopLevel;
    } else if (name == "AccessPoint" && m_state == S::AccessPoint) {
        EndAccessPoint();
        m_state = S::Ied;
    } else if (name == "DataSet" && m_state == S::DataSet) {
        AppendCurrent(m_dataSet, m_lDevice.get(), &SclLDevice::dataSets);
        m_state = S::Ln;
    } else if (name == "ReportControl" && m_state == S::ReportControl) {
        AppendCurrent(m_reportControl, m_lDevice.get(), &SclLDevice::reportControls);
        m_state = S::Ln;
    } else if (name == "GSEControl" && m_state == S::GseControl) {
        m_state = S::Ln;
    } else if (name == "ConnectedAP" && m_state == S::ConnectedAp) {
        if (m_connectedAp)
            m_connectedAps.push_back(std::move(m_connectedAp));
        m_state = S::SubNetwork;
    } else if (name == "Address" && m_state == S::ConnectedApAddress) {
        m_state = S::ConnectedAp;
    } else if (name == "Address" && m_state == S::GseAddress) {
        m_state = S::Gse;
    } else if (name == "GSE" && m_state == S::Gse) {
        AppendCurrent(m_gse, m_connectedAp.get(), &SclConnectedAp::gses);
        m_state = S::ConnectedAp;
    } else if (name == "Inputs" && m_state == S::Inputs) {
        m_state = S::Ln;
    } else if ((name == "LN0" || name == "LN") && m_state == S::Ln) {
        m_state = S::LDevice;
    } else if (name == "LDevice" && m_state == S::LDevice) {
        AppendCurrent(m_lDevice, m_accessPoint.get(), &SclAccessPoint::lDevices);
        m_state = S::AccessPoint;
    } else if (name == "P") {
        StorePValue();
        m_pType.clear();
        m_pText.reset();
    }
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
        IHost::Current().AskMessage(m_outcome == ReadOutcome::CannotOpen ? kCannotOpenFileMessage : kFileCorruptedMessage, 0,
                          {});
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
