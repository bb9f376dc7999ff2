/*
 * Derives the configuration and data paths of a record from one name. Opening and saving share
 * Mapped, which looks the final extension up in the pair table, and differ in their fallback for
 * names they do not take. The automatic name is instead built from the relay's texts and numbered
 * until neither file exists.
 */
#include "records/RecordFileNames.h"

#include "platform/ProgramFiles.h"

#include <QFileInfo>

#include <array>

namespace {

struct ExtensionPair {
    const char* config;
    const char* data;
    RecordFileKind kind;
};

constexpr std::array<ExtensionPair, 3> kPairs{{
    {"cfg", "dat", RecordFileKind::Comtrade},
    {"zrc", "zrd", RecordFileKind::Own},
    {"dri", "drd", RecordFileKind::Raw},
}};

// The final extension of the file name, without its dot; empty without one.
QString FinalExtension(const QString& path)
{
    const qsizetype dot = path.lastIndexOf('.');
    const qsizetype slash = std::max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
    // A dot left of the last separator belongs to a folder: in "a.cfg/rec" the dot is at 1 and the
    // slash at 5, so the result is empty. Without either, both are -1, which gives an empty result
    // too.
    return dot > slash ? path.mid(dot + 1) : QString();
}

const ExtensionPair* PairOf(const QString& extension)
{
    for (const ExtensionPair& pair : kPairs) {
        // Only the configuration extension is looked up, so a chosen ".dat" finds no pair.
        if (extension.compare(QLatin1String(pair.config), Qt::CaseInsensitive) == 0)
            return &pair;
    }
    return nullptr;
}

// The partner's extension in the case of the chosen one, letter by letter.
QString InCaseOf(const QString& chosen, const char* partner)
{
    QString out = QString::fromLatin1(partner);
    for (qsizetype i = 0; i < out.size() && i < chosen.size(); ++i)
        out[i] = chosen[i].isUpper() ? out[i].toUpper() : out[i];
    return out;
}

std::optional<RecordFilePair> Mapped(const QString& path)
{
    const QString extension = FinalExtension(path);
    const ExtensionPair* pair = PairOf(extension);
    if (pair == nullptr)
        return std::nullopt;
    // The stem keeps its dot, so the partner's extension is appended directly: "rec.Cfg" gives
    // "rec." and "Dat".
    const QString stem = path.left(path.size() - extension.size());
    return RecordFilePair{path, stem + InCaseOf(extension, pair->data), pair->kind};
}

// A text of the relay as one file-name part: separators, control characters and characters
// that file systems refuse become '_'.
QString FileNamePart(const QString& text)
{
    QString part = text.trimmed();
    for (QChar& c : part) {
        if (c.unicode() < 0x20 || QStringLiteral("/\\:*?\"<>|").contains(c))
            c = '_';
    }
    return part;
}

} // namespace

RecordFilePair RecordPairForOpen(const QString& path)
{
    if (std::optional<RecordFilePair> pair = Mapped(path))
        return *pair;
    return RecordFilePair{path, path, RecordFileKind::Other};
}

RecordFilePair RecordPairForSave(const QString& path)
{
    std::optional<RecordFilePair> pair = Mapped(path);
    // Raw pairs are not saved under their own name: "rec.dri" becomes "rec.dri.cfg" and
    // "rec.dri.dat".
    if (pair && pair->kind != RecordFileKind::Raw)
        return *pair;
    return RecordFilePair{path + QLatin1String(".cfg"), path + QLatin1String(".dat"), RecordFileKind::Comtrade};
}

std::optional<RecordFilePair> FreeAutomaticRecordPair(const QString& folder, const QString& deviceType,
                                                      const QString& serialNumber, const QString& stamp)
{
    const QString base = FileNamePart(deviceType) + QLatin1String("_sn") + FileNamePart(serialNumber) +
                         QLatin1Char('_') + FileNamePart(stamp);
    for (int n = 1; n < 1000; ++n) {
        const QString name = n == 1 ? base : base + QStringLiteral("_%1").arg(n);
        const std::optional<QString> config = platform::SafeJoin(folder, name + QLatin1String(".cfg"));
        const std::optional<QString> data = platform::SafeJoin(folder, name + QLatin1String(".dat"));
        if (!config || !data)
            return std::nullopt;
        // One existing file of the two is enough to move on to the next number; after "_999" the
        // search gives up.
        if (!QFileInfo::exists(*config) && !QFileInfo::exists(*data))
            return RecordFilePair{*config, *data, RecordFileKind::Comtrade};
    }
    return std::nullopt;
}
