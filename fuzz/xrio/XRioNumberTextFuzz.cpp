// Fuzzes what reads the texts of an XRio file: the number reader, the value conversions of an
// import and the zone-shape point rules over the custom values (one a line). Besides the
// sanitizers it checks that a finite number survives its text and that no shape point is
// infinite.

#include "xrio/XRioConverter.h"
#include "xrio/ZoneShapePoints.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void FuzzNumber(std::string_view text)
{
    const double value = CXRioConverter::ParseReal(text);
    if (!std::isfinite(value))
        return;
    const std::string written = CXRioConverter::FormatReal(value, 6);
    Check(!written.empty() && written.find(',') == std::string::npos);
    Check(std::fabs(CXRioConverter::ParseReal(written) - value) <= 1e-6 * std::fmax(1.0, std::fabs(value)));
}

void FuzzConversions(std::string_view text)
{
    for (int code = 0; code <= 9; ++code) {
        const auto conversion = static_cast<XRioValueConversion>(code);
        CXRioConverter::ImportConversion(conversion, text, 0.5);
        const std::string exported = CXRioConverter::ExportConversion(conversion, text, "previous");
        if (code >= 4 && code <= 7 && code != 5)
            Check(text.find(exported) != std::string_view::npos);
    }
}

void FuzzShape(std::string_view text)
{
    std::array<std::string_view, 7> fields{};
    for (std::string_view& field : fields) {
        const std::size_t end = text.find('\n');
        field = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    for (const ZoneShapePoint& p : GetZoneShapePoints(fields[0], fields[1], fields[2], fields[3], fields[4],
                                                      fields[5], fields[6]))
        Check(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.angle));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    FuzzNumber(text);
    FuzzConversions(text);
    FuzzShape(text);
    return 0;
}
