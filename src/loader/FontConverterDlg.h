#pragma once
// The dialog "Font converter": renders a character range of an installed font into monochrome
// glyph bitmaps and writes them as a device font file (.zff) into "Fonts" under the user's data
// folder. Its preview shows the character page × 128 + offset, magnified for small fonts.
//
// A font block, all numbers big-endian: "RIVIZIVI", the block size (88 + 4·N + glyph records),
// the largest glyph width, the cell height, bytes per glyph column, 0xFF, the face name (UTF-8,
// zero-padded to 64 bytes), first and last code, N = last - first + 1 offsets counted from byte
// 88 (0: no glyph), then the glyph records: the width W and W × R bytes, band by band of 8 rows
// from the top, column by column, bit 0 the band's top pixel, a set bit a pixel not pure white.

#include "common/DialogModel.h"

#include <QFont>
#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

class QIODevice;

class CFontConverterDlg : public CDialogModel {
public:
    static constexpr int kTemplateId = 268;
    static constexpr int kIdRenderToFile = 1010;
    static constexpr int kIdCreateDefaultFiles = 1011;
    static constexpr int kIdPage = 1200;
    static constexpr int kIdCode = 1201;
    static constexpr int kIdHeightText = 1202;
    static constexpr int kIdOffset = 1203;
    static constexpr int kIdHeight = 1204;
    static constexpr int kIdWeightText = 1205;
    static constexpr int kIdWeight = 1206;
    static constexpr int kIdFace = 1207;
    static constexpr int kIdProgress = 1208;
    static constexpr int kIdFirst = 1209;
    static constexpr int kIdLast = 1210;

    static constexpr int kAreaSize = 256;        // the drawing area, in pixels
    static constexpr int kAreaLeft = 10;         // where the preview lies in the window
    static constexpr int kAreaTop = 100;
    static constexpr char16_t kReferenceCode = 0x0E00;  // no font draws it: the missing glyph
    static constexpr uint32_t kMostCodes = 60000;
    static constexpr int kHighestFileHeight = 48;
    static constexpr int kHeaderSize = 88;
    static constexpr int kFaceNameSize = 64;

    struct GlyphMetrics {
        int height = 0;
        int width = 0;
        int bytesPerColumn = 0;
    };

    // Files go into `fontFolder`; none: "Fonts" under the user's data folder.
    explicit CFontConverterDlg(std::optional<QString> fontFolder = std::nullopt);

    // The face that stands in on this machine for a face the relays' default files name, from
    // the profile's section "FontConverter" (a metric-compatible family by default).
    static QString MappedFace(const QString& face);

    // Renders `code` with `font` into `area` and appends its bytes; how many were appended (none
    // when the glyph does not fit the area).
    static size_t RenderGlyph(QImage& area, const QFont& font, std::vector<uint8_t>& buffer, char16_t code,
                              GlyphMetrics& metrics);
    // One font block at the file's position: 1, or 0 for a refused range or a failed write.
    int WriteFontFile(QIODevice& file, const QFont& font, uint32_t first, uint32_t last);
    static bool WriteU32BE(QIODevice& file, std::span<const uint32_t> values);
    // "<folder>/[prefix]<face>_<cell height>_<first>_<last>.zff".
    QString MakeFontFileName(const QString& prefix, const QFont& font, uint32_t first, uint32_t last) const;
    // "<folder>/<name>-<cell height>.zff"; empty for an empty name.
    QString MakeDefaultFontFileName(const QString& name, const QFont& font) const;
    // Creates (or with `append` extends) the default file of `name` with one block; 0 and a
    // message naming the file when it cannot be written.
    int OpenFontFile(const QFont& font, const QString& name, bool append, uint32_t first, uint32_t last);

    // The font as created from the face, pixel height and weight (0: the normal weight).
    static QFont MakeFont(const QString& face, int height, int weight, bool bold = false);
    // The cell height of the font: what the file names and byte 13 give.
    static int CellHeight(const QFont& font);

    const QFont& CurrentFont() const { return m_font; }
    const QString& FontFolder() const { return m_folder; }
    // The drawing area as the preview shows it; the listener hears of every repaint.
    const QImage& Preview() const { return m_area; }
    void SetPreviewListener(std::function<void()> listener) { m_previewListener = std::move(listener); }
    void OnPaint();
    void OnRenderToFile();
    void OnCreateDefaultFiles();

protected:
    void OnInitDialog() override;
    void OnCommand(int id) override;
    void OnScroll(int id) override;
    void OnSelChange(int id) override;

private:
    // The lock of count 1 that drawing and rendering take without waiting: a repaint asked for
    // while a rendering runs is skipped.
    class Busy {
    public:
        explicit Busy(bool& flag) : m_flag(flag), m_taken(!flag) { m_flag = true; }
        ~Busy()
        {
            if (m_taken)
                m_flag = false;
        }
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;
        bool Taken() const { return m_taken; }

    private:
        bool& m_flag;
        bool m_taken;
    };

    void FillFaceList();
    void ApplyFontSettings();
    void ShowFileError(const QString& path) const;
    int WriteFile(const QString& path, bool append, const QFont& font, uint32_t first, uint32_t last);
    static std::vector<uint8_t> HeaderBytes(const QFont& font, const GlyphMetrics& reference);

    QString m_folder;
    QString m_face;
    int m_height = 8;
    int m_weight = 400;
    QFont m_font;
    QImage m_area;
    bool m_busy = false;
    std::function<void()> m_previewListener;
};
