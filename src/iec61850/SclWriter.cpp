// CSclModel: the SCL writer's copy engine. A source SCL file is copied event by event from the SAX
// parser into the text writer; on the way elements are dropped, rewritten or generated from the
// model.
#include "iec61850/SclModel.h"

#include <libxml/xmlwriter.h>

#include <algorithm>

namespace {

bool HasAttr(const IcdAttributePairs& atts, std::string_view name)
{
    return std::any_of(atts.begin(), atts.end(), [name](const auto& att) { return att.first == name; });
}

// The pairs with `name` given `value`: in its place when the source has it, else added at the
// end, so that no attribute is ever written twice.
IcdAttributePairs WithAttr(IcdAttributePairs atts, std::string_view name, std::string_view value)
{
    for (auto& att : atts) {
        if (att.first == name) {
            att.second = value;
            return atts;
        }
    }
    atts.emplace_back(name, value);
    return atts;
}

// The pairs with the value of every `name` replaced; none is added.
IcdAttributePairs Replaced(IcdAttributePairs atts, std::string_view name, std::string_view value)
{
    for (auto& att : atts) {
        if (att.first == name)
            att.second = value;
    }
    return atts;
}

// An empty text counts as blank too.
bool IsBlankRun(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; });
}

// Joins the parts without separators: prefix "Q0", class "XCBR" and instance "1" give "Q0XCBR1".
// The caller names the instance attribute because an LN has it as "inst" and an FCDA as "lnInst".
std::string LnNameOf(const IcdAttributePairs& atts, std::string_view instAttribute)
{
    return std::string(AttrValue(atts, "prefix")) + std::string(AttrValue(atts, "lnClass")) +
           std::string(AttrValue(atts, instAttribute));
}

// The pointer lives only as long as the string. The callers pass temporaries, which last until the
// end of the full expression and so through the libxml2 call.
const xmlChar* X(const std::string& text)
{
    return reinterpret_cast<const xmlChar*>(text.c_str());
}

} // namespace

// Sets the one value that replaces the text of the next DAI with this name. A second call
// overwrites the first, and an empty name turns the replacement off.
void CSclModel::SetDaiValue(std::string_view name, std::string_view value)
{
    m_daiOverrideName = name;
    m_daiOverrideValue = value;
}

// --- Writer primitives -------------------------------------------------------------------------

void CSclModel::StartElement(std::string_view name)
{
    // Without a writer the primitives do nothing, so the events of a pass still keep the depth,
    // the stack and the model up to date.
    if (m_writer != nullptr)
        xmlTextWriterStartElement(m_writer, X(std::string(name)));
}

void CSclModel::WriteAttribute(std::string_view name, std::string_view value)
{
    if (m_writer != nullptr)
        xmlTextWriterWriteAttribute(m_writer, X(std::string(name)), X(std::string(value)));
}

void CSclModel::WriteAttributes(const IcdAttributePairs& atts)
{
    for (const auto& [name, value] : atts)
        WriteAttribute(name, value);
}

void CSclModel::EndElement()
{
    if (m_writer != nullptr)
        xmlTextWriterEndElement(m_writer);
}

void CSclModel::WriteRaw(std::string_view text)
{
    // Goes out unescaped, so the text must already be well-formed XML; WriteString escapes the
    // markup characters.
    if (m_writer != nullptr)
        xmlTextWriterWriteRaw(m_writer, X(std::string(text)));
}

void CSclModel::WriteString(std::string_view text)
{
    if (m_writer != nullptr)
        xmlTextWriterWriteString(m_writer, X(std::string(text)));
}

// Starts an element that the matching end event will close: the mark on the stack tells
// OnWriterEndElement to do so. Call it only while a start event is handled, after its entry was
// pushed. An element begun with StartElement alone has no mark and must be closed by whoever began
// it.
void CSclModel::CopyElement(std::string_view name, const IcdAttributePairs& atts)
{
    StartElement(name);
    WriteAttributes(atts);
    m_openStack.back() = true;
}

// The element now starting, with everything in it, is left out of the output. Inside an element
// that is already left out nothing changes: the outer one ends the dropping.
void CSclModel::StartSkip()
{
    if (!Skipping())
        m_skipDepth = m_depth;
}

// --- The events of a pass ----------------------------------------------------------------------

void CSclModel::OnWriterStartDocument()
{
    if (m_writer != nullptr)
        xmlTextWriterStartDocument(m_writer, "1.0", "UTF-8", nullptr);
}

void CSclModel::OnWriterEndDocument()
{
    if (m_writer != nullptr)
        xmlTextWriterEndDocument(m_writer);
}

// Decides for each source element whether it is copied, rewritten, replaced or dropped. m_depth
// and m_openStack move for every element, dropped ones included, so that each end event finds its
// own entry.
void CSclModel::OnWriterStartElement(std::string_view name, const IcdAttributePairs& atts)
{
    ++m_depth;
    // False means that nothing is open in the output for this element; CopyElement sets it to
    // true.
    m_openStack.push_back(false);
    // LLN0's datasets open it, before its first element that is no dataset, whether or not the
    // source has a report control block to write them at.
    if (!Skipping() && !m_dataSetsWritten && InLn0() && name != "DataSet" && name != "Text" && name != "Private")
        WriteDataSets();
    if (Skipping()) {
        // Nothing is written inside a dropped element, but its datasets still feed the model.
        if (name == "DataSet")
            StoreDataSetHeader(name, atts);
        else if (name == "FCDA")
            CollectFcda(LnNameOf(atts, "lnInst"), atts);
        return;
    }
    if (name == "DataSet") {
        StoreDataSetHeader(name, atts);
        // Dropping the source element also sends its FCDA children through the branch above, where
        // they are collected but not written.
        StartSkip();
    } else if (name == "FCDA") {
        CollectFcda(LnNameOf(atts, "lnInst"), atts);
    } else if (name == "ReportControl") {
        if (!m_dataSetsWritten)
            WriteDataSets();
        WriteReportControl(name, atts);
        StartSkip();
    } else if (name == "LN") {
        StartLn(name, atts);
    } else if (name == "ConnectedAP") {
        // The element is written whole and closed here, while its stack entry stays false. The end
        // event therefore does not close it a second time, and the source's own content is
        // dropped.
        IcdAttributePairs copy = Replaced(Replaced(atts, "iedName", m_iedName), "apName", m_apName);
        StartElement(name);
        WriteAttributes(copy);
        WriteConnectedApContent();
        EndElement();
        StartSkip();
    } else if (name == "AccessPoint") {
        CopyElement(name, Replaced(atts, "name", m_apName));
    } else if (name == "IED") {
        CopyElement(name, Replaced(Replaced(Replaced(atts, "name", m_iedName), "manufacturer", m_manufacturer),
                                   "type", m_deviceType));
    } else if (name == "SCL") {
        StartScl(name, atts);
    } else if (name == "GSEControl") {
        WriteGseControl(name, atts);
        // Marks the element as open, so that the end event closes it and the text inside it is
        // passed on.
        m_openStack.back() = true;
    } else if (name == "Inputs") {
        // The source's inputs are dropped here; OnWriterEndElement calls WriteInputs in their
        // place once the dropping ends.
        StartSkip();
    } else if (name == "LN0") {
        // The types used by the nodes must be known before the LNodeType elements come. This holds
        // because SCL puts DataTypeTemplates after the IEDs.
        RecordLnType(AttrValue(atts, "lnType"));
        CopyElement(name, atts);
        // Remembered so that the end event can recognise this very element and write the datasets
        // if nothing inside it caused that.
        m_ln0Depth = m_depth;
        m_lnDataSets.clear();
        SetDaiValue("swRev", m_swRev);
    } else if (name == "DAI") {
        CopyElement(name, atts);
        // While this is set the source text is discarded, and the new value is written when the
        // next copied element ends, which is the Val inside the DAI when there is one.
        m_daiOverridePending = !m_daiOverrideName.empty() && AttrValue(atts, "name") == m_daiOverrideName;
    } else if (name == "ClientServices" && (m_options & kSclClientServices) == 0) {
        StartSkip();
    } else if (name == "DynAssociation") {
        // Without the option the element itself stays and only its attributes go.
        CopyElement(name, (m_options & kSclDynAssociations) != 0 ? atts : IcdAttributePairs());
    } else if (name == "ConfDataSet") {
        StartConfDataSet(name, atts);
    } else if (name == "DO") {
        StartDo(name, atts);
    } else if (name == "DOI") {
        CopyElement(name, atts);
        const std::string_view doName = AttrValue(atts, "name");
        // From here the first text decides: "status-only" is kept, any other is discarded and the
        // configured control model is written at the end of its element.
        if (doName == "Pos")
            m_controlModelPending = true;
        else if (doName == "HA")
            SetDaiValue("numHar", std::to_string(m_arraySize - 1));
    } else if (name == "DA") {
        StartDa(name, atts);
    } else if (name == "LNodeType") {
        // A type that no written node refers to is left out with all its content.
        if (IsLnTypeUsed(AttrValue(atts, "id")))
            CopyElement(name, atts);
        else
            StartSkip();
    } else if (name == "ReportSettings") {
        IcdAttributePairs copy = atts;
        if ((m_options & kSclResvTmsInfo) != 0 && m_resvTms)
            copy = WithAttr(copy, "resvTms", "true");
        if ((m_options & kSclOwnerInfo) != 0 && m_owner)
            copy = WithAttr(copy, "owner", "true");
        CopyElement(name, copy);
    } else if (name == "Header") {
        CopyElement(name, WithAttr(atts, "toolID", kToolId));
    } else {
        CopyElement(name, atts);
    }
}

void CSclModel::StartLn(std::string_view name, const IcdAttributePairs& atts)
{
    const std::string lnName = LnNameOf(atts, "inst");
    // Leaving before RecordLnType matters: a type used only by disabled nodes is not recorded, so
    // its LNodeType is dropped as well.
    if (!IsLnEnabled(lnName)) {
        StartSkip();
        return;
    }
    RecordLnType(AttrValue(atts, "lnType"));
    m_lnDataSets.clear();
    // The node's own description goes to its NamPlt; a node the device does not list keeps the
    // template's.
    std::string description;
    if (GetLnDescription(lnName, description))
        SetDaiValue("d", description);
    else
        SetDaiValue("", "");
    // The start tag and its attributes must be out before WriteLnDataSets, since libxml2 takes
    // attributes only before the content of an element.
    CopyElement(name, atts);
    WriteLnDataSets(lnName);
}

void CSclModel::RecordLnType(std::string_view type)
{
    // Keeps each type once, however many nodes share it.
    if (!IsLnTypeUsed(type))
        m_usedLnTypes.emplace_back(type);
}

// A select-before-operate control model names the DPC type of its number, when the output has one.
void CSclModel::StartDo(std::string_view name, const IcdAttributePairs& atts)
{
    IcdAttributePairs copy = atts;
    // With m_controlModel 3 and "DPC_3" among m_doTypeIds, "DPC_1" becomes "DPC_3". If that id is
    // not there the name stays, so that the output does not refer to a type it lacks.
    if (m_controlModel == 2 || m_controlModel == 3) {
        const std::string renamed = "DPC_" + std::to_string(m_controlModel);
        const bool present = std::find(m_doTypeIds.begin(), m_doTypeIds.end(), renamed) != m_doTypeIds.end();
        for (auto& att : copy) {
            if (att.second == "DPC_1" && present)
                att.second = renamed;
        }
    }
    CopyElement(name, copy);
}

void CSclModel::StartScl(std::string_view name, const IcdAttributePairs& atts)
{
    IcdAttributePairs copy = atts;
    // A source that states its version keeps it, and nothing is added. Otherwise edition 2.1 gets
    // version 2007, revision B and release 4, edition 2.0 the first two, and edition 1 gets those
    // two only with the Edition 2 option.
    if (!HasAttr(atts, "version")) {
        const bool edition2 = m_edition == kSclEdition2_0 || m_edition == kSclEdition2_1 ||
                              (m_edition == kSclEdition1 && (m_options & kSclEdition2) != 0);
        if (edition2) {
            copy.emplace_back("version", "2007");
            copy.emplace_back("revision", "B");
        }
        if (m_edition == kSclEdition2_1)
            copy.emplace_back("release", "4");
    }
    // Read from the copy, so that a version added just above counts. Edition 1 without the option
    // has none and is treated as the 2003 schema.
    const std::string_view version = AttrValue(copy, "version");
    m_schema2003 = version.empty() || version == "2003";
    CopyElement(name, copy);
}

void CSclModel::StartDa(std::string_view name, const IcdAttributePairs& atts)
{
    static constexpr std::string_view kCounterTypes[] = {"INT32", "INT64"};
    static constexpr std::string_view kSboTypes[] = {"VisString64", "VisString65", "VisString129"};
    IcdAttributePairs copy = atts;
    // The range tests guard the table indexes; a setting outside them leaves the source's type as
    // it is. With m_sboType 2, for example, "VisString65" becomes "VisString129".
    for (auto& [attName, value] : copy) {
        if (attName == "bType" && value == "INT128" && (m_counterType == 0 || m_counterType == 1))
            value = kCounterTypes[m_counterType];
        else if (attName == "bType" && (value == "VisString65" || value == "VisString129") && m_sboType >= 0 &&
                 m_sboType <= 2)
            value = kSboTypes[m_sboType];
        else if (attName == "count" && value == "16")
            value = std::to_string(m_arraySize);
    }
    CopyElement(name, copy);
}

void CSclModel::StartConfDataSet(std::string_view name, const IcdAttributePairs& atts)
{
    // With no datasets in use the element is left out altogether. Otherwise it is written and
    // closed here, and StartSkip then drops the source's content in both cases.
    if (m_dataSetsInUse != 0) {
        StartElement(name);
        WriteAttributes(Replaced(atts, "max", std::to_string(m_dataSetsInUse)));
        EndElement();
    }
    StartSkip();
}

// Closes what the matching start event left open. m_depth is lowered last, because the comparisons
// with m_ln0Depth and m_skipDepth need the depth of the ending element.
void CSclModel::OnWriterEndElement(std::string_view name)
{
    const bool open = !m_openStack.empty() && m_openStack.back();
    // Catches an LN0 in which no element triggered the writing; the datasets must go out before
    // its end tag.
    if (open && name == "LN0" && m_depth == m_ln0Depth) {
        if (!m_dataSetsWritten)
            WriteDataSets();
        m_ln0Depth = -1;
    }
    if (open) {
        // Written before EndElement so that it lands inside the ending element, then cleared so
        // that it is used once only.
        if (m_daiOverridePending) {
            m_daiOverridePending = false;
            WriteString(m_daiOverrideValue);
            SetDaiValue("", "");
        }
        // Still pending means that no "status-only" came, so the configured text takes the place
        // of whatever the source had.
        if (m_controlModelPending) {
            m_controlModelPending = false;
            WriteString(ControlModelText());
        }
        EndElement();
    }
    // Only the element that began the dropping matches this depth. Inputs within a larger dropped
    // part therefore do not reach WriteInputs, while otherwise the generated ones land in the
    // parent, which is still open.
    if (Skipping() && m_depth == m_skipDepth) {
        m_skipDepth = -1;
        if (name == "Inputs")
            WriteInputs();
    }
    if (name == "DOI")
        m_controlModelPending = false;
    if (!m_openStack.empty())
        m_openStack.pop_back();
    --m_depth;
}

// Passes text on only inside an element that is open in the output. Whitespace between elements is
// not copied, and text that a pending DAI value will replace is discarded.
void CSclModel::OnWriterCharacters(std::string_view text)
{
    const bool open = !m_openStack.empty() && m_openStack.back();
    if (Skipping() || !open || IsBlankRun(text) || m_daiOverridePending)
        return;
    if (m_controlModelPending) {
        if (text != "status-only")
            return;
        m_controlModelPending = false;
    }
    static constexpr std::string_view kItemReference = "dbItem_";
    // What follows the prefix names a device item, and the code for its setting is written
    // instead: an item set to "x1000" gives "k".
    if (text.starts_with(kItemReference))
        WriteString(GetMultiplierCode(text.substr(kItemReference.size())));
    else
        WriteString(text);
}

void CSclModel::OnWriterComment(std::string_view text)
{
    if (!Skipping() && m_writer != nullptr)
        xmlTextWriterWriteComment(m_writer, X(std::string(text)));
}

void CSclModel::OnWriterProcessingInstruction(std::string_view target, std::string_view data)
{
    if (!Skipping() && m_writer != nullptr)
        xmlTextWriterWritePI(m_writer, X(std::string(target)), X(std::string(data)));
}

std::string CSclModel::ControlModelText() const
{
    static constexpr std::string_view kTexts[] = {"direct-with-normal-security", "direct-with-enhanced-security",
                                                  "sbo-with-normal-security", "sbo-with-enhanced-security"};
    // An index that is none of the four (a text none of the item's choices) writes the default.
    const size_t index = m_controlModel >= 0 && m_controlModel < 4 ? static_cast<size_t>(m_controlModel) : 0;
    return std::string(kTexts[index]);
}

// Matches the setting exactly, with case: "m" and "M" are different entries. A value that is not
// in the table gives the same blank as "-".
std::string CSclModel::GetMultiplierCode(std::string_view itemName) const
{
    static constexpr std::pair<std::string_view, std::string_view> kMultipliers[] = {
        {"-", " "}, {"m", "m"}, {"k", "k"}, {"M", "M"}, {"%", "c"}, {"0.1%", "m"}, {"x100", "h"}, {"x1000", "k"}, {"/1000", "m"}};
    const std::string value = ValueOf(itemName, "-");
    for (const auto& [device, scl] : kMultipliers) {
        if (value == device)
            return std::string(scl);
    }
    return " ";
}
