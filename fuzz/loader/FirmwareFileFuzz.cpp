// Fuzzes the firmware-format file reader: any text must load or be refused with a reason, never
// crash, and a loaded image must answer every query within its bounds. The loader part of a loaded file,
// written out with a window of its code as S2 records, must load again with the same bytes.

#include "loader/FirmwareFile.h"

#include <QBuffer>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kWindow = 512;

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

struct Window {
    uint32_t start = 0;
    std::vector<uint8_t> bytes;
};

// The section's bytes from its lowest address; well-formed sections always read.
Window ReadWindow(const CFirmwareFile& file, ImageSection section)
{
    uint32_t lowest = 0;
    uint32_t highest = 0;
    Check(file.ScanRange(section, [](uint32_t) { return true; }, lowest, highest));
    Window window;
    if (lowest == 0xFFFFFFFF)
        return window;
    Check(highest >= lowest);
    Check(file.HasImageData(section, lowest, 1));
    window.start = lowest;
    window.bytes.assign(kWindow, 0xFF);
    Check(file.ReadImage(section, window.bytes, lowest));
    return window;
}

void CheckRewrite(const CFirmwareFile& file)
{
    const Window loaderBytes = ReadWindow(file, *file.LoaderSection());
    const Window code = file.CodeSection() ? ReadWindow(file, *file.CodeSection()) : Window{};
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    Check(file.WriteLoaderSection(&out));
    out.write("\r\n-CODE \"COPY\"\r\n");
    const bool fits = !code.bytes.empty() && code.start + code.bytes.size() - 1 <= CFirmwareFile::kMaxAddress;
    if (fits)
        Check(CFirmwareFile::WriteSRecords(&out, code.start, code.bytes));
    for (int i = 0; i < 10; ++i)
        out.write("#\r\n");

    CFirmwareFile copy;
    Check(copy.SetImage(out.data().toStdString()));
    Check(copy.LoaderTitle() == file.LoaderTitle());
    Check(copy.LoaderVariant() == file.LoaderVariant());
    const Window loaderAgain = ReadWindow(copy, *copy.LoaderSection());
    Check(loaderAgain.start == loaderBytes.start && loaderAgain.bytes == loaderBytes.bytes);
    if (fits) {
        const Window codeAgain = ReadWindow(copy, *copy.CodeSection());
        Check(codeAgain.start == code.start && codeAgain.bytes == code.bytes);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CFirmwareFile file;
    if (!file.SetImage(std::string(reinterpret_cast<const char*>(data), size))) {
        // A refused file always says why; a record at fault is named by its line.
        Check(!file.Error().empty());
        Check(!file.Error().starts_with("Line ") || file.Error().find(" section): ") != std::string::npos);
        return 0;
    }
    Check(file.Error().empty());
    Check(file.PcLoaderSpeed() > 0 && file.PcLoaderOkaSpeed() > 0);
    Check(file.PrgHeaderAddress() <= CFirmwareFile::kMaxAddress);
    (void)file.DescriptionLines();
    // The whole image may hold anything before its first key line.
    uint32_t lowest = 0;
    uint32_t highest = 0;
    Check(file.ScanRange(ImageSection::WholeImage(), [](uint32_t a) { return a & 1; }, lowest, highest));
    std::vector<uint8_t> some(64);
    (void)file.ReadImage(ImageSection::WholeImage(), some, lowest);
    if (file.LoaderSection())
        CheckRewrite(file);
    else if (file.CodeSection())
        (void)ReadWindow(file, *file.CodeSection());
    return 0;
}
