// CDevice: the ASCII export of the settings and the identification block that both the export
// and the generated scripts begin with.

#include "model/Device.h"

#include "common/ProgramContext.h"
#include "common/Utf8.h"
#include "model/ParamGroup.h"

namespace {

// A text of the identification on lines of its own, each with the prefix.
void AppendIdentLine(std::string& out, std::string_view prefix, const std::string& text)
{
    out += prefix;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n') {
            out += c;
            continue;
        }
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        out += "\r\n";
        out += prefix;
    }
    out += "\r\n";
}

// The version the report names: the version text up to its first blank.
std::string VersionNumber()
{
    const std::string version = ProgramContext::Current().versionText;
    return version.substr(0, version.find(' '));
}

} // namespace

std::string CDevice::FormatIdentBlock(bool comment) const
{
    const std::string_view prefix = comment ? "# " : "";
    std::string out = "\r\n";
    AppendIdentLine(out, prefix, Utf16ToUtf8(m_deviceName) + " " + Utf16ToUtf8(m_deviceType));
    AppendIdentLine(out, prefix, "Custom name:   " + Utf16ToUtf8(m_customName.GetText()));
    AppendIdentLine(out, prefix, "Main location: " + Utf16ToUtf8(m_mainLocation.GetText()));
    AppendIdentLine(out, prefix, "Sub location:  " + Utf16ToUtf8(m_subLocation.GetText()));
    AppendIdentLine(out, prefix, "SerNo:         " + Utf16ToUtf8(m_serialNumber.GetText()));
    return out;
}

int CDevice::ExportAscii(std::string& out)
{
    out += "# " + ProgramContext::Current().programName + " " + VersionNumber() + "\r\n";
    out += FormatIdentBlock(true);
    out += "\r\n";
    for (std::size_t g = 1; g < m_groups.size(); ++g)
        m_groups[g]->ExportAscii(out);
    return 1;
}
