// CFontConverterDlg: one glyph rendered into its bytes, and the font blocks of a device font file.

#include "loader/FontConverterDlg.h"

#include "common/Host.h"
#include "common/ProgramContext.h"
#include "common/Utf8.h"
#include "platform/Pump.h"

#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace {

// The array has a ninth byte, the terminating zero, which HeaderBytes leaves out by copying
// exactly 8.
constexpr char kMagic[] = "RIVIZIVI";
constexpr int kBandRows = 8;
constexpr uint8_t kUnused = 0xFF;
constexpr int kLongestWidth = 255;   // what a record's width byte can hold
constexpr uint32_t kHighestCode = 0xFFFF;
constexpr uint32_t kProgressEvery = 128;
// Pixels are compared without their alpha byte, which is 0xFF in this image format and would make
// white look unequal.
constexpr QRgb kWhite = 0xFFFFFF;

// Expects 32-bit pixels and an x inside the image; RenderGlyph ensures both before it calls. A row
// below the image counts as white.
bool Set(const QImage& area, int x, int row)
{
    if (row >= area.height())
        return false;
    const auto* line = reinterpret_cast<const QRgb*>(area.constScanLine(row));
    return (line[x] & kWhite) != kWhite;
}

// A short write counts as a failure, as does the -1 that Qt returns for an error.
bool WriteBytes(QIODevice& file, std::span<const uint8_t> bytes)
{
    const auto size = static_cast<qint64>(bytes.size());
    return file.write(reinterpret_cast<const char*>(bytes.data()), size) == size;
}

// A file name component from a face name: a separator in it cannot lead into another folder.
QString FaceComponent(const QFont& font)
{
    QString face = font.family();
    face.replace(QLatin1Char('/'), QLatin1Char('_'));
    face.replace(QLatin1Char('\\'), QLatin1Char('_'));
    return face;
}

} // namespace

QFont CFontConverterDlg::MakeFont(const QString& face, int height, int weight, bool bold)
{
    QFont font(face);
    // Qt refuses a pixel size of 0 or less and would keep the font's former size.
    font.setPixelSize(std::max(1, height));
    const int w = weight <= 0 ? int{QFont::Normal} : std::min(weight, 1000);
    // The bold flag overrides the weight, as for the first preview font made in OnInitDialog.
    // Otherwise a weight of 0 or less means normal and anything above 1000 is cut to 1000, the
    // highest Qt accepts.
    font.setWeight(bold ? QFont::Bold : static_cast<QFont::Weight>(w));
    // Without NoFontMerging another font would draw what this face lacks, and the missing glyph
    // would no longer be told apart.
    font.setStyleStrategy(static_cast<QFont::StyleStrategy>(QFont::NoFontMerging | QFont::NoAntialias));
    return font;
}

// This is the font's ascent plus descent, which can differ from the pixel size asked for, so a
// file made at 14 pixels may carry another number in its name.
int CFontConverterDlg::CellHeight(const QFont& font)
{
    return QFontMetrics(font).height();
}

size_t CFontConverterDlg::RenderGlyph(QImage& area, const QFont& font, std::vector<uint8_t>& buffer, char16_t code,
                                      GlyphMetrics& metrics)
{
    // The caller can pass an empty image and reuse it for each glyph; it is replaced only if its
    // size or format is not the one Set relies on.
    if (area.width() != kAreaSize || area.height() != kAreaSize || area.format() != QImage::Format_RGB32)
        area = QImage(kAreaSize, kAreaSize, QImage::Format_RGB32);
    area.fill(Qt::white);
    const QFontMetrics measure(font);
    const QString text(QChar{code});
    {
        QPainter painter(&area);
        painter.setFont(font);
        painter.setPen(Qt::black);
        // The text is placed by its baseline, so drawing it at the ascent puts the top of the cell
        // on row 0.
        painter.drawText(0, measure.ascent(), text);
    }
    metrics.height = measure.height();
    metrics.width = measure.horizontalAdvance(text);
    // Rounds up to whole bytes: a cell 17 pixels high needs 3 bytes per column, and a glyph 9
    // pixels wide then takes 27 bytes.
    metrics.bytesPerColumn = (metrics.height + kBandRows - 1) / kBandRows;
    // The metrics are filled in before this refusal and the buffer is left untouched. A width of
    // exactly 256 passes here, but WriteFontFile drops it because the record cannot hold it.
    if (metrics.width < 0 || metrics.width > kAreaSize || metrics.height > kAreaSize)
        return 0;
    const size_t before = buffer.size();
    for (int band = 0; band < metrics.bytesPerColumn; ++band) {
        for (int x = 0; x < metrics.width; ++x) {
            uint8_t byte = 0;
            // Bit 0 is the top row of the band: in the second band row 8 sets 0x01 and row 10 sets
            // 0x04.
            for (int bit = 0; bit < kBandRows; ++bit)
                byte |= static_cast<uint8_t>(Set(area, x, band * kBandRows + bit) ? 1u << bit : 0u);
            buffer.push_back(byte);
        }
    }
    return buffer.size() - before;
}

// Collects all values first and writes them in one call, the most significant byte first: 0x3400
// becomes 00 00 34 00.
bool CFontConverterDlg::WriteU32BE(QIODevice& file, std::span<const uint32_t> values)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(values.size() * 4);
    for (const uint32_t v : values) {
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(static_cast<uint8_t>(v >> shift));
    }
    return WriteBytes(file, bytes);
}

// Builds the first 80 bytes of a block: 8 of signature, 4 of block size, 4 single bytes and 64 of
// face name. The two codes that complete the 88 are written by WriteFontFile.
std::vector<uint8_t> CFontConverterDlg::HeaderBytes(const QFont& font, const GlyphMetrics& reference)
{
    std::vector<uint8_t> header(kMagic, kMagic + 8);
    // Holds the place of the block size, which is known only after the last glyph; WriteFontFile
    // then overwrites it at byte 8. The width byte that follows is provisional too and is replaced
    // at byte 12.
    header.insert(header.end(), 4, kUnused);
    header.push_back(static_cast<uint8_t>(std::clamp(reference.width, 0, kLongestWidth)));
    header.push_back(static_cast<uint8_t>(std::clamp(reference.height, 0, kLongestWidth)));
    header.push_back(static_cast<uint8_t>(reference.bytesPerColumn));
    header.push_back(kUnused);
    // Cut at a character boundary, and always with a zero byte after it.
    const std::string face = font.family().toStdString();
    const std::string_view name = Utf8Prefix(face, kFaceNameSize - 1);
    header.insert(header.end(), name.begin(), name.end());
    header.resize(kHeaderSize - 8, 0);
    return header;
}

// Writes the header and a table of zeros, then the glyph records, and finally goes back to fill in
// the size, the greatest width and the real offsets. The device must therefore be able to seek.
int CFontConverterDlg::WriteFontFile(QIODevice& file, const QFont& font, uint32_t first, uint32_t last)
{
    const Busy busy(m_busy);
    if (!busy.Taken() || last < first || last - first + 1 > kMostCodes)
        return 0;
    SetProgressRange(kIdProgress, static_cast<int>(first), static_cast<int>(last));
    QImage area;
    std::vector<uint8_t> reference;
    GlyphMetrics referenceMetrics;
    // The bytes drawn for a code without a glyph are the pattern by which missing glyphs are
    // recognised below.
    RenderGlyph(area, font, reference, kReferenceCode, referenceMetrics);
    // An appended block does not begin at the start of the file, so each later seek counts from
    // this position.
    const qint64 base = file.pos();
    const uint32_t count = last - first + 1;
    std::vector<uint32_t> offsets(count, 0);
    const uint32_t range[] = {first, last};
    if (!WriteBytes(file, HeaderBytes(font, referenceMetrics)) || !WriteU32BE(file, range) ||
        !WriteU32BE(file, offsets))
        return 0;
    // Offsets count from byte 88, where the table itself begins, so the first record comes after 4
    // bytes per code. With 3 codes it lies at 12; if it is 8 pixels wide with 2 bytes per column,
    // it takes 17 bytes and the next lies at 29.
    uint32_t running = 4 * count;
    int widest = 0;
    std::vector<uint8_t> glyph;
    // Codes above 0xFFFF do not fit the 16-bit character that RenderGlyph takes. They are not
    // drawn, and their offsets stay 0.
    for (uint32_t code = first; code <= last && code <= kHighestCode; ++code) {
        if ((code - first) % kProgressEvery == 0 || code == last) {
            SetProgressPos(kIdProgress, static_cast<int>(code));
            // Lets the window handle a message during a long rendering. The busy flag is still
            // held, so a repaint that arrives this way is skipped.
            platform::PumpOneMessage();
        }
        glyph.clear();
        GlyphMetrics metrics;
        const size_t size = RenderGlyph(area, font, glyph, static_cast<char16_t>(code), metrics);
        // The size test must come first: std::equal reads as many reference bytes as the glyph has
        // and would run past the end of a shorter reference.
        const bool missing = glyph.size() <= reference.size() && std::equal(glyph.begin(), glyph.end(), reference.begin());
        // A width above 255 cannot be told by the record's width byte.
        if (size == 0 || missing || metrics.width > kLongestWidth)
            continue;
        // Set only for a glyph that is written; a skipped code keeps the 0 that marks it as having
        // no glyph.
        offsets[code - first] = running;
        const uint8_t width = static_cast<uint8_t>(metrics.width);
        if (!WriteBytes(file, std::span(&width, 1)) || !WriteBytes(file, glyph))
            return 0;
        // The extra 1 is the width byte in front of the bitmap, which the size from RenderGlyph
        // does not include.
        running += 1 + static_cast<uint32_t>(size);
        widest = std::max(widest, metrics.width);
    }
    const uint32_t blockSize[] = {kHeaderSize + running};
    const uint8_t widestByte = static_cast<uint8_t>(widest);
    // The steps stop at the first failure. The last seek moves from the table back to the end of
    // the block, so the position is right for whatever is written next.
    const bool ok = file.seek(base + 8) && WriteU32BE(file, blockSize) && file.seek(base + 12) &&
                    WriteBytes(file, std::span(&widestByte, 1)) && file.seek(base + kHeaderSize) &&
                    WriteU32BE(file, offsets) && file.seek(base + kHeaderSize + running);
    return ok ? 1 : 0;
}

// The codes are written with at least four hexadecimal digits, so Arial with a cell height of 16
// and the range 3400 to 9FFF gives Arial_16_3400_9FFF.zff.
QString CFontConverterDlg::MakeFontFileName(const QString& prefix, const QFont& font, uint32_t first,
                                            uint32_t last) const
{
    return m_folder + QLatin1Char('/') + prefix + FaceComponent(font) +
           QString::asprintf("_%d_%04X_%04X.zff", CellHeight(font), first, last);
}

// The face is not part of this name, only the cell height is, so fonts of equal cell height share
// one file under the same name.
QString CFontConverterDlg::MakeDefaultFontFileName(const QString& name, const QFont& font) const
{
    if (name.isEmpty())
        return {};
    return m_folder + QLatin1Char('/') + name + QString::asprintf("-%d.zff", CellHeight(font));
}

void CFontConverterDlg::ShowFileError(const QString& path) const
{
    IHost::Current().ShowSystemMessage("Could not write the font file " + QDir::toNativeSeparators(path).toStdString(),
                                       ProgramContext::Current().programName, SystemIcon::Warning);
}

// Returns 0 with a message for a file error, but 0 without one if WriteFontFile refuses the range
// or is busy.
int CFontConverterDlg::WriteFile(const QString& path, bool append, const QFont& font, uint32_t first, uint32_t last)
{
    QDir().mkpath(m_folder);
    QFile file(path);
    // ReadWrite creates a missing file and keeps the contents of an existing one. Qt's Append mode
    // would not do, because it sends each write to the end of the file and WriteFontFile has to go
    // back to fill in the header.
    const bool opened = append ? file.open(QIODevice::ReadWrite) && file.seek(file.size())
                               : file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    if (!opened) {
        ShowFileError(path);
        return 0;
    }
    const int written = WriteFontFile(file, font, first, last);
    // The error is read before close, which can reset it.
    const bool failed = file.error() != QFileDevice::NoError;
    file.close();
    if (failed) {
        ShowFileError(path);
        return 0;
    }
    return written;
}

int CFontConverterDlg::OpenFontFile(const QFont& font, const QString& name, bool append, uint32_t first, uint32_t last)
{
    const QString path = MakeDefaultFontFileName(name, font);
    if (path.isEmpty())
        return 0;
    const int written = WriteFile(path, append, font, first, last);
    // By now WriteFontFile has released the busy flag, so this repaint is carried out after a
    // failure as well as a success.
    OnPaint();
    return written;
}
