// CXRioConverter: reading an XRio file back into the device's parameters. The file is outside
// input: it is parsed without network access, entity substitution or DTD loading, and a document
// that declares entities is refused, since reading a text through them would expand them.

#include "xrio/XRioConverter.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cmath>
#include <memory>

namespace {

constexpr int kPhaseZones = 5;
// The two NO flags for errors and warnings keep the parser from printing messages; a document it
// cannot parse shows up as a null result.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

struct DocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
struct ContextFree {
    void operator()(xmlXPathContext* context) const { xmlXPathFreeContext(context); }
};
struct ObjectFree {
    void operator()(xmlXPathObject* object) const { xmlXPathFreeObject(object); }
};
using XPathObject = std::unique_ptr<xmlXPathObject, ObjectFree>;

XPathObject Evaluate(xmlXPathContextPtr context, const std::string& xpath)
{
    return XPathObject(xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(xpath.c_str()), context));
}

bool SelectsNode(xmlXPathContextPtr context, const std::string& xpath)
{
    const XPathObject result = Evaluate(context, xpath);
    // An expression can also fail or yield a number or string, and an empty match may come without
    // a node set, so all of these are checked before the count.
    return result && result->type == XPATH_NODESET && result->nodesetval != nullptr &&
           result->nodesetval->nodeNr > 0;
}

bool DeclaresEntities(const xmlDoc& doc)
{
    // Looks at the internal and the external subset, each for general and for parameter entities.
    // Either subset is null when the document has none.
    for (const xmlDtd* dtd : {doc.intSubset, doc.extSubset}) {
        if (dtd != nullptr && (dtd->entities != nullptr || dtd->pentities != nullptr))
            return true;
    }
    return false;
}

const std::string kTripChar = "/XRio/RIO/DIFFERENTIAL/DIFFBIAS/TRIPCHAR/POINT[";

std::string TripCharPath(int point, const char* axis)
{
    // Point 2 and axis "X" give "/XRio/RIO/DIFFERENTIAL/DIFFBIAS/TRIPCHAR/POINT[2]/X/Value". XPath
    // counts positions from 1.
    return kTripChar + std::to_string(point) + "]/" + axis + "/Value";
}

} // namespace

bool CXRioConverter::FileHasDifferential(xmlXPathContextPtr context)
{
    return SelectsNode(context, "/XRio/RIO/DIFFERENTIAL/@BlockType");
}

bool CXRioConverter::FileHasDistance(xmlXPathContextPtr context)
{
    return SelectsNode(context, "/XRio/RIO/DISTANCE/@BlockType");
}

std::string CXRioConverter::XPathText(xmlXPathContextPtr context, const std::string& xpath)
{
    const XPathObject result = Evaluate(context, xpath);
    if (!result || result->type != XPATH_NODESET || result->nodesetval == nullptr)
        return {};
    // Takes the text of the first node in document order if several match. The result belongs to
    // the caller, so it is copied into the string and then freed. A missing node and an empty
    // element both end as empty text, which the importers treat as no value.
    xmlChar* text = xmlXPathCastNodeSetToString(result->nodesetval);
    if (text == nullptr)
        return {};
    std::string value(reinterpret_cast<const char*>(text));
    xmlFree(text);
    return value;
}

double CXRioConverter::XPathNumber(xmlXPathContextPtr context, const std::string& xpath)
{
    return ParseReal(XPathText(context, xpath));
}

std::optional<double> CXRioConverter::ReadImpedanceRatio(xmlXPathContextPtr context) const
{
    const auto read = [&](const char* id) -> std::optional<double> {
        const auto row = m_table.GetRows().find(id);
        if (row == m_table.GetRows().end())
            return std::nullopt;
        const std::string text = XPathText(context, row->second.importXPath);
        if (text.empty())
            return std::nullopt;
        return ParseReal(text);
    };
    const std::optional<double> vtp = read("GEN_VTP1");
    const std::optional<double> vts = read("GEN_VTS1");
    const std::optional<double> ctp = read("GEN_CTP1");
    const std::optional<double> cts = read("GEN_CTS1");
    if (!vtp || !vts || !ctp || !cts)
        return std::nullopt;
    // With VTP 110000, VTS 100, CTP 1000 and CTS 1 this is (1 * 110000) / (1000 * 100) = 1.1. A
    // zero divisor gives infinity or NaN, which the next test turns into no ratio, just like a
    // missing text.
    const double ratio = (*cts * *vtp) / (*ctp * *vts);
    if (ratio == 0 || !std::isfinite(ratio))
        return std::nullopt;
    return ratio;
}

bool CXRioConverter::ImportFile(const std::string& path, double ioMin, bool primary)
{
    // Starts the list afresh, so that it names the parameters of this import only.
    m_clamped.clear();
    const std::unique_ptr<xmlDoc, DocFree> doc(xmlReadFile(path.c_str(), nullptr, kParseOptions));
    if (!doc || DeclaresEntities(*doc))
        return false;
    // Declared after the document it refers to, so it is freed first.
    const std::unique_ptr<xmlXPathContext, ContextFree> context(xmlXPathNewContext(doc.get()));
    if (!context)
        return false;

    // Up to here nothing in the device has changed. From here on, values the file lacks are passed
    // over and the result is true. The mapped rows come last, so a row with the same target would
    // replace what the two special steps stored.
    if (FileHasDifferential(context.get()))
        ImportDifferentialValues(context.get());
    const std::optional<double> ratio = ReadImpedanceRatio(context.get());
    if (FileHasDistance(context.get()) && HasEarthFaultZones())
        ImportMinimumCurrents(ioMin);
    ImportMappedRows(context.get(), primary, ratio);
    return true;
}

void CXRioConverter::ImportDifferentialValues(xmlXPathContextPtr context)
{
    const std::string winding = "/XRio/RIO/DIFFERENTIAL/WINDING[";
    const std::string connection1 = XPathText(context, winding + "1]/CONNECTION/Value");
    const std::string connection2 = XPathText(context, winding + "2]/CONNECTION/Value");
    const std::string clockNumber = XPathText(context, winding + "2]/CONNECTIONNUMBER/Value");
    // A partial vector group ("", "D" or "Dy") is no setting of the relay.
    if (!connection1.empty() && !connection2.empty() && !clockNumber.empty())
        ImportParamValue("UnitTrafoConnGrp", connection1 + connection2 + clockNumber, 0);

    // A slope needs both of its points, at different X; otherwise the setting stays as it is.
    struct Point {
        std::string x;
        std::string y;
    };
    const auto point = [&](int n) { return Point{XPathText(context, TripCharPath(n, "X")),
                                                 XPathText(context, TripCharPath(n, "Y"))}; };
    // Three points make two neighbouring slopes: points 2 and 3 give the first, points 3 and 4 the
    // second. Each is judged by itself, so a missing point 4 still lets the first one through.
    const Point points[] = {point(2), point(3), point(4)};
    const char* slopes[] = {"IDiff_Over1_Slope1", "IDiff_Over1_Slope2"};
    for (int i = 0; i < 2; ++i) {
        const Point& from = points[i];
        const Point& to = points[i + 1];
        if (from.x.empty() || from.y.empty() || to.x.empty() || to.y.empty())
            continue;
        const double dx = ParseReal(to.x) - ParseReal(from.x);
        // In percent: from (2, 0.5) to (6, 2.5) it is 2 / 4 * 100 = 50. With equal X the division
        // gives infinity or NaN, and the test below keeps that from being stored.
        const double slope = (ParseReal(to.y) - ParseReal(from.y)) / dx * 100;
        if (dx != 0 && std::isfinite(slope))
            ImportParamValue(slopes[i], FormatReal(slope, 2), 0);
    }
}

void CXRioConverter::ImportMinimumCurrents(double ioMin)
{
    // Writes only the element in use. If "SGrpAct_Z3e" reads "2", the second element of
    // "Io_min_Z3e" gets the value; a zone whose selector is neither "1" nor "2" keeps its setting.
    for (int n = 1; n <= kPhaseZones; ++n) {
        const std::string selector = GetParamValue("SGrpAct_Z" + std::to_string(n) + "e", 0);
        const std::string name = "Io_min_Z" + std::to_string(n) + "e";
        if (selector == "1")
            ImportParamValue(name, FormatReal(ioMin, 2), 0);
        else if (selector == "2")
            ImportParamValue(name, FormatReal(ioMin, 2), 1);
    }
}

void CXRioConverter::ImportMappedRows(xmlXPathContextPtr context, bool primary, std::optional<double> ratio)
{
    // Both kinds of impedance row read the same XPaths; the flag says which kind the file holds.
    const auto skipped = [primary](const std::string& id) {
        if (primary)
            return id == "REFPOINT_R_SEC" || id == "REFPOINT_X_SEC" || id == "LOAD_R_SEC";
        return id == "REFPOINT_R_PRIM" || id == "REFPOINT_X_PRIM" || id == "LOAD_R_PRIM";
    };
    for (const auto& [id, row] : m_table.GetRows()) {
        if (skipped(id) || !row.isParameter || row.importXPath.empty())
            continue;
        const std::string text = XPathText(context, row.importXPath);
        // An absent or empty element leaves the parameter as it is instead of clearing it.
        if (text.empty())
            continue;
        // Without a ratio only these rows are dropped. The fallback of 1 below therefore reaches
        // only conversions other than ConvPrimary.
        if (row.conversion == XRioValueConversion::ConvPrimary && !ratio)
            continue;
        const std::string value = ImportConversion(row.conversion, text, ratio.value_or(1));
        const std::string& target = row.importParam;
        if (row.selector.empty()) {
            ImportParamValue(target, value, 0);
            continue;
        }
        // Read from the device at this moment, so a selector stored by an earlier row already
        // decides which element is written.
        const std::string group = GetParamValue(row.selector, 0);
        if (group == "1")
            ImportParamValue(target, value, 0);
        else if (group == "2")
            ImportParamValue(target, value, 1);
    }
}

void CXRioConverter::ImportParamValue(const std::string& name, const std::string& text, int element)
{
    // The import steps all store through here, so the list gathers names from each of them. A name
    // is added once per store that reports true and can appear twice if both elements are written.
    if (StoreParamValue(name, text, element))
        m_clamped.push_back(name);
}
