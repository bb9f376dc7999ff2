/*
 * Finds the template files of a device type, orders their versions and loads one as lines.
 * ListTemplateVersions cuts the version out of a file name and TemplatePath puts the name together
 * again, so the two must agree on the '_' and the suffix. Both ask SafeJoin before they look into
 * the folder.
 */
#include "xrio/ConfigTemplateFiles.h"

#include "platform/ProgramFiles.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cctype>

namespace {

// The run of digits or of other characters at `at`, and where the next one begins.
std::string_view RunAt(const std::string& text, size_t at, size_t& next)
{
    const bool digits = std::isdigit(static_cast<unsigned char>(text[at])) != 0;
    next = at;
    while (next < text.size() && (std::isdigit(static_cast<unsigned char>(text[next])) != 0) == digits)
        ++next;
    return std::string_view(text).substr(at, next - at);
}

int CompareNumbers(std::string_view a, std::string_view b)
{
    // Without leading zeros the longer run is the larger number and equal lengths compare as text,
    // so a run of any length works without overflow. "010" against "9" becomes "10" against "9"
    // and ranks higher; a run of zeros becomes empty.
    a.remove_prefix(std::min(a.find_first_not_of('0'), a.size()));
    b.remove_prefix(std::min(b.find_first_not_of('0'), b.size()));
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

} // namespace

bool VersionLess(const std::string& a, const std::string& b)
{
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() && j < b.size()) {
        size_t nextI = 0;
        size_t nextJ = 0;
        const std::string_view runA = RunAt(a, i, nextI);
        const std::string_view runB = RunAt(b, j, nextJ);
        const bool numbers = std::isdigit(static_cast<unsigned char>(runA[0])) != 0 &&
                             std::isdigit(static_cast<unsigned char>(runB[0])) != 0;
        const int order = numbers ? CompareNumbers(runA, runB) : runA.compare(runB);
        if (order != 0)
            return order < 0;
        i = nextI;
        j = nextJ;
    }
    // At least one text is used up here, and the one with characters left ranks higher: "1.2"
    // comes before "1.2.1".
    if ((a.size() - i) != (b.size() - j))
        return a.size() - i < b.size() - j;
    // "1.02" and "1.2" tie in each run; the plain comparison still gives them a fixed order.
    return a < b;
}

std::vector<std::string> ListTemplateVersions(const QString& folder, const std::string& type)
{
    // The type's own name and its '_' come first, so a type whose name holds '_' keeps its
    // whole version.
    const QString prefix = QString::fromStdString(type) + '_';
    if (!platform::SafeJoin(folder, prefix))
        return {};
    std::vector<std::string> versions;
    const QStringList names = QDir(folder).entryList(QDir::Files);
    for (const QString& name : names) {
        if (!name.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        const qsizetype end = name.indexOf(kTemplateSuffix, prefix.size(), Qt::CaseSensitive);
        // The first test drops names without the suffix (-1) or with an empty version, the second
        // those where more text follows the suffix.
        if (end <= prefix.size() || end + qsizetype(std::char_traits<char>::length(kTemplateSuffix)) != name.size())
            continue;
        versions.push_back(name.mid(prefix.size(), end - prefix.size()).toStdString());
    }
    std::sort(versions.begin(), versions.end(), VersionLess);
    return versions;
}

std::optional<QString> TemplatePath(const QString& folder, const std::string& type, const std::string& version)
{
    const QString name = QString::fromStdString(type + "_" + version + kTemplateSuffix);
    const std::optional<QString> path = platform::SafeJoin(folder, name);
    if (!path)
        return std::nullopt;
    // The listing matched the type whatever its case; so does the file.
    if (auto found = platform::CProgramFiles::FindInFolder(folder, name))
        return found;
    return path;
}

std::optional<TemplateLines> ReadTemplateLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    TemplateLines lines;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        qsizetype cut = end;
        // The first test keeps an empty line from looking at the byte before it, which for the
        // first line does not exist.
        if (cut > start && bytes[cut - 1] == '\r')
            --cut;
        lines.emplace_back(bytes.constData() + start, static_cast<size_t>(cut - start));
        // A final LF adds no empty line: "a\r\nb\n" gives "a" and "b".
        start = end + 1;
    }
    return lines;
}
