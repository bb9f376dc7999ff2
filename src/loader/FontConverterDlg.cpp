// CFontConverterDlg: the controls, the preview and the two file buttons.

#include "loader/FontConverterDlg.h"

#include "platform/Profile.h"
#include "platform/ProgramFiles.h"

#include <QFontDatabase>
#include <QPainter>

#include <algorithm>

namespace {

constexpr int kPageRange = 200;
// Page 156 with offset 0 is code 156 × 128 = 0x4E00, the first of the CJK Unified Ideographs, so
// the preview opens on a Chinese character.
constexpr int kFirstPage = 156;
constexpr int kCodesPerPage = 128;
constexpr int kLowestHeight = 8;
constexpr int kHighestHeight = 128;
constexpr int kHighestWeight = 1000;
constexpr int kNormalWeight = 400;
// Sixteen hexadecimal digits are the most that fit the 64-bit number HexCode parses.
constexpr int kLongestCodeText = 16;
constexpr int kPreviewMargin = 10;
constexpr const char* kProfileSection = "FontConverter";
constexpr const char16_t* kInitialFace = u"Arial Unicode";

// The default files the relays take: font, file name, mode and range.
struct DefaultFile {
    int height;
    int weight;
    const char* face;
    const char* name;
    bool append;
    uint32_t first;
    uint32_t last;
};
// The order matters for Japan: the first entry creates the file anew and the second appends a
// block to it. Both use the same height and face, so they lead to the same file name. The two
// Russian entries differ in height, which the name carries as the cell height.
constexpr DefaultFile kDefaultFiles[] = {
    {14, 400, "Arial", "Chinese", false, 0x3400, 0x9FFF}, {14, 400, "Arial", "Japan", false, 0x3400, 0x9FFF},
    {14, 400, "Arial", "Japan", true, 0x3040, 0x30FF},    {14, 400, "Arial", "Korean", false, 0xAC00, 0xD7A3},
    {14, 400, "Arial", "Russian", false, 0x0001, 0x04FF}, {12, 400, "Arial", "Russian", false, 0x0001, 0x04FF},
    {16, 400, "Gulim", "BigMeas", true, 0x0001, 0x04FF},
};

// The families Debian's font packages give in place of the faces named above.
struct FaceDefault {
    const char* face;
    const char* family;
};
constexpr FaceDefault kFaceDefaults[] = {
    {"Arial Unicode", "Liberation Sans"}, {"Arial", "Liberation Sans"}, {"Gulim", "DejaVu Sans"}};

// Reads a code typed in hexadecimal, with spaces around it ignored. Empty or unreadable text gives
// 0. A value beyond 32 bits becomes 0xFFFFFFFF, because a plain cast would turn 100000041 into
// 0x41.
uint32_t HexCode(const std::u16string& text)
{
    bool ok = false;
    const qulonglong value = QString::fromStdU16String(text).trimmed().toULongLong(&ok, 16);
    return ok ? static_cast<uint32_t>(std::min<qulonglong>(value, 0xFFFFFFFFu)) : 0;
}

std::u16string Number(const char* format, int value)
{
    return QString::asprintf(format, value).toStdU16String();
}

} // namespace

CFontConverterDlg::CFontConverterDlg(std::optional<QString> fontFolder)
    : CDialogModel(kTemplateId, u"Font converter"),
      m_folder(fontFolder.value_or(platform::CProgramFiles::UserDataFolder() + QStringLiteral("/Fonts"))),
      m_area(kAreaSize, kAreaSize, QImage::Format_RGB32)
{
    // A new QImage has undefined contents, and Preview may be asked for before the first paint.
    m_area.fill(Qt::white);
    for (const int id : {kIdPage, kIdOffset, kIdHeight, kIdWeight})
        AddControl(id, DialogControlKind::Slider);
    for (const int id : {kIdCode, kIdHeightText, kIdWeightText, kIdFirst, kIdLast})
        AddControl(id, DialogControlKind::Edit);
    AddControl(kIdFace, DialogControlKind::List);
    AddControl(kIdRenderToFile, DialogControlKind::Button, u"Render to file");
    AddControl(kIdCreateDefaultFiles, DialogControlKind::Button, u"Create default files");
    AddControl(kIdProgress, DialogControlKind::Static);
}

// The table gives the default and the profile may override it, with the requested face as the key.
// A face in neither place is returned unchanged, and without a current profile the table alone
// decides.
QString CFontConverterDlg::MappedFace(const QString& face)
{
    QString family = face;
    for (const FaceDefault& d : kFaceDefaults) {
        if (face == QLatin1String(d.face))
            family = QString::fromLatin1(d.family);
    }
    const platform::CProfile* profile = platform::CProfile::Current();
    return profile != nullptr ? profile->GetString(QString::fromLatin1(kProfileSection), face, family) : family;
}

void CFontConverterDlg::OnInitDialog()
{
    // The face must be set before FillFaceList, which looks it up to select its row.
    m_face = MappedFace(QString::fromStdU16String(kInitialFace));
    FillFaceList();
    SetProgressRange(kIdPage, 0, kPageRange);
    SetProgressPos(kIdPage, kFirstPage);
    SetProgressRange(kIdOffset, 0, kCodesPerPage);
    SetProgressRange(kIdHeight, kLowestHeight, kHighestHeight);
    SetProgressPos(kIdHeight, kLowestHeight);
    SetProgressRange(kIdWeight, 0, kHighestWeight);
    SetProgressPos(kIdWeight, kNormalWeight);
    EnableControl(kIdHeightText, false);
    EnableControl(kIdWeightText, false);
    Control(kIdFirst).maxLength = kLongestCodeText;
    Control(kIdLast).maxLength = kLongestCodeText;
    m_height = kLowestHeight;
    m_weight = kNormalWeight;
    m_font = MakeFont(m_face, m_height, m_weight, true);
    OnPaint();
}

void CFontConverterDlg::FillFaceList()
{
    QStringList families = QFontDatabase::families();
    families.sort();
    families.removeDuplicates();
    ResetList(kIdFace);
    for (const QString& family : families)
        AddListItem(kIdFace, family.toStdU16String());
    // The list was filled from the sorted families in the same order, so an index in one is an
    // index in the other. If the face is not installed nothing is selected, and ApplyFontSettings
    // falls back on m_face.
    const auto at = families.indexOf(m_face);
    if (at >= 0)
        SetSelection(kIdFace, static_cast<int>(at));
}

void CFontConverterDlg::OnCommand(int id)
{
    if (id == kIdRenderToFile)
        OnRenderToFile();
    else if (id == kIdCreateDefaultFiles)
        OnCreateDefaultFiles();
    else
        CDialogModel::OnCommand(id);
}

// Page and offset change only the character shown, so a repaint is enough; height and weight need
// a new font.
void CFontConverterDlg::OnScroll(int id)
{
    if (id == kIdPage || id == kIdOffset)
        OnPaint();
    else
        ApplyFontSettings();
}

void CFontConverterDlg::OnSelChange(int id)
{
    if (id == kIdFace)
        ApplyFontSettings();
}

void CFontConverterDlg::ApplyFontSettings()
{
    const int height = Position(kIdHeight);
    const int weight = Position(kIdWeight);
    const std::u16string selected = SelectedText(kIdFace);
    const QString face = selected.empty() ? m_face : QString::fromStdU16String(selected);
    // Keeps the current font while both sliders stand at 0 and the face is unchanged. Once
    // OnInitDialog has set the ranges, the height starts at 8 and this no longer applies.
    if (height < 1 && weight < 1 && face == m_face)
        return;
    m_height = height;
    m_weight = weight;
    m_face = face;
    m_font = MakeFont(m_face, m_height, m_weight);
    SetText(kIdHeightText, Number("%d", m_height));
    SetText(kIdWeightText, Number("%d", m_weight));
    OnPaint();
}

// Draws the character in the middle of the area and, for small fonts, enlarges the middle to fill
// it. The busy flag is held to the end, so a call made during a rendering or from within another
// paint returns without drawing.
void CFontConverterDlg::OnPaint()
{
    const Busy busy(m_busy);
    if (!busy.Taken())
        return;
    const int code = Position(kIdPage) * kCodesPerPage + Position(kIdOffset);
    m_area.fill(Qt::white);
    {
        // The inner scope ends this painter before the next one starts, because an image can have
        // only one active painter.
        QPainter painter(&m_area);
        painter.setFont(m_font);
        painter.setPen(Qt::black);
        painter.drawText(QRect(0, 0, kAreaSize, kAreaSize), Qt::AlignCenter, QString(QChar(code)));
    }
    // The factor is the whole number of times the font height fits the area. At height 8 it is 32,
    // so a square of 256 / 32 + 10 = 18 pixels is cut out at 119 and stretched to 256. Heights
    // above 128 give 1 and are shown unscaled.
    const int factor = kAreaSize / std::max(1, m_height);
    if (factor > 1) {
        const int side = kAreaSize / factor + kPreviewMargin;
        // The copy owns its pixels, so the enlarged drawing can overwrite m_area without changing
        // its own source.
        const QImage centre = m_area.copy((kAreaSize - side) / 2, (kAreaSize - side) / 2, side, side);
        QPainter painter(&m_area);
        painter.drawImage(QRect(0, 0, kAreaSize, kAreaSize), centre);
    }
    SetText(kIdCode, Number("%04X", code));
    // The listener runs while the busy flag is still held; if it calls OnPaint, that call does
    // nothing.
    if (m_previewListener)
        m_previewListener();
}

void CFontConverterDlg::OnRenderToFile()
{
    // The limit is on the chosen pixel height, not the cell height, and a larger font is refused
    // without a message.
    if (m_height > kHighestFileHeight)
        return;
    const uint32_t first = HexCode(Text(kIdFirst));
    const uint32_t last = HexCode(Text(kIdLast));
    WriteFile(MakeFontFileName({}, m_font, first, last), false, m_font, first, last);
    // Repaints asked for during the rendering were skipped, so the preview is brought up to date
    // here.
    OnPaint();
}

void CFontConverterDlg::OnCreateDefaultFiles()
{
    for (const DefaultFile& f : kDefaultFiles) {
        // Each file gets a local font, so the font of the preview stays as chosen. A file that
        // fails reports itself in WriteFile, and the loop goes on with the next one.
        const QFont font = MakeFont(MappedFace(QString::fromLatin1(f.face)), f.height, f.weight);
        OpenFontFile(font, QString::fromLatin1(f.name), f.append, f.first, f.last);
    }
    ApplyFontSettings();
}
