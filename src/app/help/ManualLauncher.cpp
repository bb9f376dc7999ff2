// The manual finder and launcher.

#include "app/help/ManualLauncher.h"

#include "app/help/ShellLauncher.h"
#include "model/Device.h"
#include "model/ParamGroup.h"
#include "platform/Profile.h"
#include "platform/ProgramFiles.h"

#include <QFile>
#include <QUrl>

#include <cctype>
#include <limits>
#include <utility>

namespace {

// The order decides which file wins: Find goes through this list for each name, so a PDF is taken
// before a text pointer of the same name.
const QStringList kManualExtensions{QStringLiteral(".pdf"), QStringLiteral(".txt")};
constexpr std::u16string_view kBrand = u"ZOLT ";

bool IsWhite(char c)
{
    // The cast keeps a byte above 127 from reaching isspace as a negative value, which would be
    // undefined behaviour.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// The text after the first `key`, none without one.
std::optional<std::string_view> After(std::string_view text, std::string_view key)
{
    const std::size_t at = text.find(key);
    if (at == std::string_view::npos)
        return std::nullopt;
    return text.substr(at + key.size());
}

// As "%d" reads it: blanks, a sign, digits; none without a digit or beyond an int.
std::optional<int> LeadingNumber(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && IsWhite(text[i]))
        ++i;
    const bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        ++i;
    long long value = 0;
    std::size_t digits = 0;
    // Ten digits cannot overflow a long long, so the range check can wait until after the loop.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 10; ++i, ++digits)
        value = value * 10 + (text[i] - '0');
    // The bound is checked before the sign is applied, so "-2147483648" gives none as well.
    if (digits == 0 || value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(negative ? -value : value);
}

// As "%s" reads it: blanks skipped, then up to the next blank.
std::string_view LeadingWord(std::string_view text)
{
    std::size_t begin = 0;
    while (begin < text.size() && IsWhite(text[begin]))
        ++begin;
    std::size_t end = begin;
    while (end < text.size() && !IsWhite(text[end]))
        ++end;
    return text.substr(begin, end - begin);
}

std::string_view RestOfLine(std::string_view text)
{
    // Without a line break find_first_of gives npos, and substr then takes everything to the end.
    return text.substr(0, text.find_first_of("\r\n"));
}

QString FromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

// The launcher is held by reference and must outlive this object.
CManualLauncher::CManualLauncher(IShellLauncher& launcher, QString manualsFolder, QString viewer)
    : m_launcher(launcher), m_folder(manualsFolder.isEmpty() ? DefaultManualsFolder() : std::move(manualsFolder)),
      m_viewer(std::move(viewer))
{
}

QString CManualLauncher::ViewerSetting(const platform::CProfile* profile)
{
    return profile != nullptr ? profile->GetString(QStringLiteral("Settings"), QStringLiteral("PdfViewer")) : QString();
}

QString CManualLauncher::DefaultManualsFolder()
{
    // A missing folder becomes an empty string, which Find takes as "no manuals".
    return platform::CProgramFiles::FindData(QStringLiteral("Manuals")).value_or(QString());
}

std::vector<QString> CManualLauncher::BaseNames(std::u16string_view deviceType, std::string_view groupName)
{
    const QString type = QString::fromStdU16String(std::u16string(deviceType));
    const QString group = FromUtf8(groupName);
    std::vector<QString> names{type + group};
    // The brand's five characters, blank included, are replaced by the bare "ZOLT". Type "ZOLT
    // 417" with group "GOOSE" gives "ZOLT 417GOOSE", "ZOLT417GOOSE" and "GOOSE"; another type
    // gives just the first and last forms.
    if (deviceType.starts_with(kBrand))
        names.push_back(QStringLiteral("ZOLT") + type.mid(static_cast<qsizetype>(kBrand.size())) + group);
    names.push_back(group);
    return names;
}

std::optional<QString> CManualLauncher::Find(const std::vector<QString>& baseNames) const
{
    if (m_folder.isEmpty())
        return std::nullopt;
    for (const QString& base : baseNames) {
        for (const QString& extension : kManualExtensions) {
            // Names from the relay are one file of the folder, never a path.
            std::optional<QString> path = platform::CProgramFiles::FindInFolder(m_folder, base + extension);
            // Opening the file proves that it can be read; one that cannot is passed over and the
            // next candidate is tried.
            if (path && QFile(*path).open(QIODevice::ReadOnly))
                return path;
        }
    }
    return std::nullopt;
}

bool CManualLauncher::HasManual(const CDevice& device, CParamGroup& group) const
{
    // The search runs only while the group's state is "not asked". A missing manual is remembered
    // too, so a file added later goes unnoticed until that state is reset. Browse does not use
    // this answer and searches again.
    if (group.GetManualAvailability() == CParamGroup::kManualNotAsked) {
        const bool found = Find(BaseNames(device.GetDeviceType(), group.GetName())).has_value();
        group.SetManualAvailability(found ? CParamGroup::kManualAvailable : CParamGroup::kManualNone);
    }
    return group.GetManualAvailability() == CParamGroup::kManualAvailable;
}

bool CManualLauncher::Browse(const CDevice& device, const CParamGroup& group) const
{
    const std::optional<QString> manual = Find(BaseNames(device.GetDeviceType(), group.GetName()));
    return manual && Launch(*manual);
}

// Each key is looked for on its own in the whole text, so their order is free and a missing one
// leaves its default. "ZK417.pdf page=12 search=trip" gives name "ZK417", page 12, search "trip"
// and no named destination.
CManualLauncher::Pointer CManualLauncher::ReadPointer(const QByteArray& bytes)
{
    Pointer pointer;
    if (bytes.size() > kLargestPointer)
        return pointer;
    const std::string_view text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    if (const auto page = After(text, "page="))
        pointer.page = LeadingNumber(*page).value_or(1);
    if (const auto search = After(text, "search="))
        pointer.search = FromUtf8(LeadingWord(*search));
    // A destination runs to the end of its line and may hold blanks, while a search word ends at
    // the first one.
    if (const auto destination = After(text, "nameddest="))
        pointer.namedDestination = FromUtf8(RestOfLine(*destination));
    // Everything before the first ".pdf" is the name, so it has to open the file: "page=3
    // ZK417.pdf" would give the name "page=3 ZK417". Without ".pdf" the name stays empty and
    // Launch gives up.
    const std::size_t pdf = text.find(".pdf");
    if (pdf != std::string_view::npos)
        pointer.name = FromUtf8(text.substr(0, pdf)).trimmed();
    return pointer;
}

QString CManualLauncher::OpenParameters(const Pointer& pointer)
{
    if (pointer.namedDestination)
        return QStringLiteral("nameddest=") + *pointer.namedDestination;
    // The search word is put in last, so a "%2" inside it is not taken for a place marker.
    if (!pointer.search.isEmpty())
        return QStringLiteral("page=%1&search=%2").arg(pointer.page).arg(pointer.search);
    return QStringLiteral("page=%1").arg(pointer.page);
}

bool CManualLauncher::OpenPdf(const QString& path, const QString& parameters) const
{
    if (!m_viewer.isEmpty())
        return m_launcher.StartProgram(m_viewer, {QStringLiteral("/A"), parameters, path});
    QUrl url = QUrl::fromLocalFile(path);
    url.setFragment(parameters);
    return m_launcher.OpenUrl(url);
}

bool CManualLauncher::Launch(const QString& manual) const
{
    // A PDF found directly gets the default Pointer, hence "page=1"; any other extension is read
    // as a pointer file.
    if (manual.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        return OpenPdf(manual, OpenParameters(Pointer{}));
    QFile file(manual);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The extra byte exposes a file over the limit: ReadPointer then receives 495 bytes and
    // returns a Pointer without a name, instead of parsing a cut-off text.
    const Pointer pointer = ReadPointer(file.read(kLargestPointer + 1));
    if (pointer.name.isEmpty())
        return false;
    const std::optional<QString> pdf = platform::CProgramFiles::FindInFolder(m_folder, pointer.name + ".pdf");
    return pdf && OpenPdf(*pdf, OpenParameters(pointer));
}
