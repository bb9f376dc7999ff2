/*
 * Sorts a path by its extension: FileKindOf looks the extension up in one table, and two
 * predicates group the resulting kinds.
 */
#include "app/document/FileKind.h"

#include <array>
#include <utility>

namespace {

// The texts must be upper case, since FileExtensionOf upper-cases and the comparison is exact.
constexpr std::array<std::pair<const char*, FileKind>, 8> kKinds{{
    {"ZF2", FileKind::SettingsDocument},
    {"LOG", FileKind::LogFile},
    {"CFG", FileKind::ComtradeRecord},
    {"ZRC", FileKind::OwnRecord},
    {"DRI", FileKind::RawRecord},
    {"RUN", FileKind::Script},
    {"ZEF", FileKind::Firmware},
    {"ZLF", FileKind::LanguagePacket},
}};

} // namespace

QString FileExtensionOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    // Without a slash the index is -1, so mid(0) keeps the whole path. For "a.cfg/run" the name is
    // "run", and the folder's dot does not count.
    const QStringView name = QStringView(path).mid(slash + 1);
    const qsizetype dot = name.lastIndexOf('.');
    if (dot < 0)
        return {};
    return name.mid(dot + 1).toString().toUpper();
}

FileKind FileKindOf(const QString& path)
{
    const QString extension = FileExtensionOf(path);
    for (const auto& [text, kind] : kKinds) {
        if (extension == QLatin1String(text))
            return kind;
    }
    // An empty extension matches no entry and ends here too.
    return FileKind::Other;
}

bool IsDeviceJob(FileKind kind)
{
    return kind == FileKind::Script || kind == FileKind::Firmware || kind == FileKind::LanguagePacket;
}

bool IsRecordFile(FileKind kind)
{
    return kind == FileKind::ComtradeRecord || kind == FileKind::OwnRecord || kind == FileKind::RawRecord;
}
