// Fuzzes the reading of an XRio file: the parser with its options, the entity refusal, the
// XPaths of the import and the conversions of what they find, without an active document (so
// nothing is stored); and the number reader of the option dialogs, whose accepted numbers must
// be finite and written back as they read.

#include "xrio/XRioConverter.h"
#include "xrio/XRioDataExchangeDlg.h"

#include "../FuzzSupport.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

void FuzzImport(std::string_view text, bool primary)
{
    char path[] = "/tmp/xrio-fuzz-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return;
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    if (written) {
        CXRioConverter converter;
        converter.ImportFile(path, 0.05, primary);
        Check(converter.ClampedParams().empty());
    }
    unlink(path);
}

void FuzzDialogNumber(std::string_view text)
{
    std::u16string wide;
    for (const char c : text.substr(0, 64))
        wide.push_back(static_cast<unsigned char>(c));
    const std::optional<double> value = CXRioDataExchangeDlg::ParseNumber(wide);
    if (!value)
        return;
    Check(std::isfinite(*value));
    const std::optional<double> again = CXRioDataExchangeDlg::ParseNumber(CXRioDataExchangeDlg::FormatNumber(*value));
    Check(again.has_value() && std::fabs(*again - *value) <= 1e-14 * std::fmax(1.0, std::fabs(*value)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    FuzzImport(text, size % 2 == 1);
    FuzzDialogNumber(text);
    return 0;
}
