// Fuzzes the reader of translation text files (tab-separated item lines) that a language packet
// is made from, and the packet image built from what it took. The input is the file's start; it
// is padded with comment lines to the reader's least size. Its first byte picks UTF-8 or the
// relay's single-byte texts and whether only translated texts are taken.

#include "../FuzzSupport.h"

#include "loader/FirmwareLoader.h"
#include "loader/LanguagePacketData.h"
#include "loader/LanguagePacketImage.h"

#include <QTemporaryFile>

#include <cstdint>
#include <string>

namespace {

constexpr std::size_t kLeastFileBytes = 16000;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool utf8 = (data[0] & 1) != 0;
    const bool translatedOnly = (data[0] & 2) != 0;
    std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    text += "\r\n";
    while (text.size() < kLeastFileBytes)
        text += "# padding of the least size\r\n";
    QTemporaryFile file;
    if (!file.open() || file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()))
        std::abort();
    file.flush();

    CFirmwareLoader loader;
    LanguagePacketData record;
    const int read = loader.ReadLanguageTextFile(file.fileName(), record, utf8, translatedOnly);
    Check(read == 0 || read == 1);
    Check((read == 1) == (record.Count() != 0));
    const std::array<uint8_t, CLanguagePacketImage::kHeaderSize> programHeader{};
    const CLanguagePacketImage image(record, programHeader, {2026, 12, 27, 10, 30});
    Check(image.Records().size() <= record.Count());
    uint32_t previousEnd = image.Address() + image.TableOffset();
    for (const CLanguagePacketImage::Record& r : image.Records()) {
        Check(r.address % 2 == 0 && r.address >= previousEnd);
        previousEnd = r.address + static_cast<uint32_t>(r.bytes.size());
    }
    return 0;
}
