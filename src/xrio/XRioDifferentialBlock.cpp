// CXRioConverter: the DIFFERENTIAL block of a two-winding transformer differential protection,
// with the biased trip characteristic computed from the device's pick-up, slope and bias settings.

#include "xrio/XRioConverter.h"

#include "common/Utf8.h"
#include "model/Device.h"
#include "model/Parameter.h"
#include "xrio/XRioXml.h"

#include <cmath>
#include <sstream>
#include <vector>

using namespace xrio_xml;

namespace {

// The high stage's upper limit when its item or its range is missing.
constexpr double kDefaultHighStageLimit = 40;

// The digits for the option flags; rows converted with ConvOnOff hold "true" and "false" instead.
std::string Flag(bool on)
{
    return on ? "1" : "0";
}

// Runs of white space count as one separator, and an empty text gives no words.
std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    std::istringstream stream(text);
    for (std::string word; stream >> word;)
        words.push_back(word);
    return words;
}

} // namespace

// Writes protection settings from two sources: device values from m_table, which the table has
// already converted to file texts, and test options, which are formatted here. Most times get
// three decimals, tolerances of current and harmonics two.
void CXRioConverter::WriteDifferentialBlock(xmlTextWriterPtr writer, const XRioDifferentialOptions& options) const
{
    StartBlock(writer, "DIFFERENTIAL", "DIFFERENTIAL");
    WriteRioParam(writer, "WINDING_COUNT", "2");
    WriteRioParam(writer, "REF_WINDING", "HV");
    WriteRioParam(writer, "OBJECT_TYPE", options.objectType);
    WriteRioParam(writer, "ITOL_REL", FormatReal(options.ITOL_REL, 2));
    WriteRioParam(writer, "ITOL_ABS", FormatReal(options.ITOL_ABS, 2));
    WriteRioParam(writer, "TTOL_REL", FormatReal(options.TTOL_REL, 2));
    WriteRioParam(writer, "TTOL_ABS", FormatReal(options.TTOL_ABS, 3));
    WriteRioParam(writer, "TREF", "FAULT");
    WriteRioParam(writer, "TRET", FormatReal(options.TRET, 3));
    WriteRioParam(writer, "TMAX", FormatReal(options.TMAX, 3));
    WriteRioParam(writer, "IREF", "INOM_PO");
    WriteRioParam(writer, "USECT", Flag(options.USECT));
    WriteRioParam(writer, "CONVRELAY", Flag(options.CONVRELAY));
    WriteRioParam(writer, "DELTACT", Flag(options.DELTACT));
    WriteRioParam(writer, "NO_COMBINED", Flag(options.NO_COMBINED));
    // The order counts, because import paths address WINDING[1] and WINDING[2] by position.
    WriteDifferentialWinding(writer, options, 1);
    WriteDifferentialWinding(writer, options, 2);

    StartBlock(writer, "DIFFBIAS", "DIFF_DIFFBIAS");
    WriteRioParam(writer, "ACTIVE", "true");
    StartBlock(writer, "DIFF", "DIFF_DIFF");
    Element(writer, "Description", "Diff Subblock");
    // The row id says TDIFFGG, but the row holds the high-stage current; the time of that name
    // follows from the options.
    WriteRioParam(writer, "IDIFFGG", m_table.GetValue("DIFF-TDIFFGG"));
    WriteRioParam(writer, "TDIFFGG", FormatReal(options.TDIFFGG, 3));
    WriteRioParam(writer, "IDIFFG", m_table.GetValue("DIFF-IDIFFG"));
    WriteRioParam(writer, "TDIFFG", FormatReal(options.TDIFFG, 3));
    End(writer);
    StartBlock(writer, "BIAS", "DIFF_BIAS");
    WriteRioParam(writer, "DEFBIAS", "IPIS_SUM_ABS");
    WriteRioParam(writer, "BIASDIVISOR", "2");
    WriteRioParam(writer, "TOLHARM_ABS", FormatReal(options.TOLHARM_ABS, 2));
    WriteRioParam(writer, "TOLHARM_REL", FormatReal(options.TOLHARM_REL, 2));
    WriteHarmonicChar(writer, 2);
    WriteHarmonicChar(writer, 5);
    End(writer);
    WriteTripChar(writer);
    End(writer);

    End(writer);
}

void CXRioConverter::WriteDifferentialWinding(xmlTextWriterPtr writer, const XRioDifferentialOptions& options,
                                              int w) const
{
    // Winding 1 uses the first entry; any other number uses the second.
    const XRioWindingOptions& winding = options.winding[w == 1 ? 0 : 1];
    // Completes the row ids: "DIFF-WIND2_" with "VN" gives "DIFF-WIND2_VN". The names in the loops
    // below are thus both parameter names in the file and ends of row ids, and must match
    // AddDifferentialRows.
    const std::string row = "DIFF-WIND" + FormatInt(w) + "_";
    const auto value = [&](const char* name) { return m_table.GetValue(row + name); };
    StartBlock(writer, "WINDING", "DIFF_WINDING", "WINDING" + FormatInt(w));
    WriteRioParam(writer, "NAME", w == 1 ? "HV" : "LV");
    WriteRioParam(writer, "INULL_ELIMINATION", winding.INULL_ELIMINATION);
    for (const char* name : {"CONNECTION", "CONNECTIONNUMBER", "NOM_PD_PH", "NOM_CT_PH"})
        WriteRioParam(writer, name, value(name));
    WriteRioParam(writer, "GROUNDING_CT_PH", winding.GROUNDING_CT_PH);
    WriteRioParam(writer, "NOM_PD_N", value("NOM_PD_N"));
    WriteRioParam(writer, "NOM_CT_N", value("NOM_CT_N"));
    WriteRioParam(writer, "GROUNDING_CT_N", winding.GROUNDING_CT_N);
    for (const char* name : {"VN", "SN", "GROUNDING_TRF"})
        WriteRioParam(writer, name, value(name));
    WriteRioParam(writer, "TAP_SETTING", FormatReal(winding.TAP_SETTING, 2));
    WriteRioParam(writer, "DELTA_CONN_CT", Flag(winding.DELTA_CONN_CT));
    End(writer);
}

void CXRioConverter::WriteHarmonicChar(xmlTextWriterPtr writer, int order) const
{
    const std::string n = FormatInt(order);
    // Only the 5th-harmonic characteristic has an Id.
    StartBlock(writer, "CHARHARM", "DIFF_HARMCHAR", order == 5 ? "CHARHARM1" : "");
    // Has to precede the Name element, since an attribute can no longer be added once the start
    // tag is closed.
    Attribute(writer, "Enabled", m_table.GetValue("DIFF-ENABLED_CHARHARM" + n));
    Element(writer, "Name", order == 5 ? "5th CharHarm" : "2nd CharHarm");
    WriteRioParam(writer, "ORDERHARM", n);
    WriteRioParam(writer, "DELAYHARM", "0.1");
    StartBlock(writer, "CHARTABLE", "DIFF_HARMCHARTABLE");
    Element(writer, "Name", "CharTable");
    // The order is part of the row id: "DIFF-2HARM_BLOCK_LIMIT" for 2, "DIFF-5HARM_BLOCK_LIMIT"
    // for 5. Other orders have no rows in the table.
    const std::string limit = m_table.GetValue("DIFF-" + n + "HARM_BLOCK_LIMIT");
    // Both points have the same X, so the characteristic is a vertical line at the harmonic limit,
    // running from the pick-up current to the high-stage current.
    WriteCharPoint(writer, "POINT1", "Point 1", "DIFF_HARMCHARTABLEPOINT", limit, m_table.GetValue("DIFF-IDIFFG"));
    WriteCharPoint(writer, "POINT2", "Point 2", "DIFF_HARMCHARTABLEPOINT", limit, m_table.GetValue("DIFF-TDIFFGG"));
    End(writer);
    End(writer);
}

// Takes the upper limit from the range text of the high-stage item: "RANGE 1 30" gives 30. Without
// a device, without the item or with fewer than three words the default applies. A third word that
// is no number gives 0, as ParseReal does.
double CXRioConverter::HighStageRangeLimit() const
{
    const CParameter* item = m_device == nullptr ? nullptr : m_device->FindParamByName(u"IDiff_Over2");
    if (item == nullptr)
        return kDefaultHighStageLimit;
    // "RANGE", the lower and the upper limit.
    const std::vector<std::string> words = Words(Utf16ToUtf8(item->GetFormatText().GetText()));
    return words.size() < 3 ? kDefaultHighStageLimit : ParseReal(words[2]);
}

// Turns pick-up, slopes and bias limits into a chain of points: flat at the pick-up, then along
// slope 1, then along slope 2. Texts from the table are written unchanged; only computed
// coordinates are formatted.
void CXRioConverter::WriteTripChar(xmlTextWriterPtr writer) const
{
    const std::string pickUp = m_table.GetValue("DIFF-IDIFFG");
    const std::string bias1 = m_table.GetValue("DIFF-LBIAS_FOR_SLOPE1");
    const std::string bias2 = m_table.GetValue("DIFF-LBIAS_FOR_SLOPE2");
    const std::string highStage = m_table.GetValue("DIFF-TDIFFGG");
    const double id1 = ParseReal(pickUp);
    const double ib1 = ParseReal(bias1);
    const double ib2 = ParseReal(bias2);
    const double s1 = ParseReal(m_table.GetValue("DIFF-SLOPE1"));
    const double s2 = ParseReal(m_table.GetValue("DIFF-SLOPE2"));
    const double id2 = ParseReal(highStage);
    // Slopes are percentages, hence the 100. With pick-up 0.2, slope 1 of 30 and bias limits 1 and
    // 4, the current at the end of slope 1 is 0.2 + 30 * 3 / 100 = 1.1.
    const double y3 = id1 + s1 * (ib2 - ib1) / 100;
    const double imax = HighStageRangeLimit();
    // The bias current at which slope 2 reaches the differential current i.
    const auto biasAt = [&](double i) { return ib2 + (i - y3) * 100 / s2; };

    StartBlock(writer, "TRIPCHAR", "DIFF_TRIPCHARTABLE", "VER_3");
    Element(writer, "Name", "Bias Slope");
    int number = 0;
    // Points follow each other until one is not defined (a slope 2 of 0 has no end point), so
    // no text of an infinite number reaches the file.
    const auto point = [&](double x, const std::string& xText, double y, const std::string& yText) {
        // The numbers serve only this test, while the texts go into the file. Counting after it
        // keeps the point numbers free of gaps.
        if (!std::isfinite(x) || !std::isfinite(y))
            return false;
        ++number;
        WriteCharPoint(writer, "POINT" + FormatInt(number), "Point " + FormatInt(number), "DIFF_TRIPCHARTABLEPOINT",
                       xText, yText);
        return true;
    };
    // The short-circuit && writes the points in order and stops at the first undefined one. The
    // first two pass 0 as numbers because their texts come straight from the table. The third must
    // carry the second bias limit, which import reads from POINT[3].
    if (point(0, "0.00", 0, pickUp) && point(0, bias1, 0, pickUp) && point(ib2, bias2, y3, FormatReal(y3, 2))) {
        // With the high stage off, slope 2 runs on to the range limit. With it on, slope 2 ends at
        // the high-stage current and a flat line follows: for 8.1 in the example, points at bias
        // 18.00 and 81.80, both with Y 8.1.
        if (GetParamValue("Enable_IDiff_Over2", 0) != "On")
            point(biasAt(imax), FormatReal(biasAt(imax), 2), imax, FormatReal(imax, 2));
        else if (point(biasAt(id2), FormatReal(biasAt(id2), 2), id2, highStage))
            point(biasAt(imax), FormatReal(biasAt(imax), 2), id2, highStage);
    }
    End(writer);
}

// Shared by the trip and harmonic tables, which differ in the block type. X and Y must arrive as
// finished texts, since nothing is formatted or checked here.
void CXRioConverter::WriteCharPoint(xmlTextWriterPtr writer, const std::string& id, const std::string& name,
                                    const std::string& blockType, const std::string& x, const std::string& y)
{
    StartBlock(writer, "POINT", blockType, id);
    Element(writer, "Name", name);
    WriteRioParam(writer, "X", x);
    WriteRioParam(writer, "Y", y);
    End(writer);
}
