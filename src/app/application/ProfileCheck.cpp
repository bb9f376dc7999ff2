#include "app/application/ProfileCheck.h"

#include "platform/Profile.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryFile>

namespace {

QString FreeName(const QString& path)
{
    QString name = path + ".unreadable";
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = path + ".unreadable-" + QString::number(n);
    return name;
}

// Read through a copy: settings objects of one file share what was read of it, and the profile
// has read it already.
bool Unreadable(const QString& path)
{
    QFile file(path);
    QTemporaryFile copy;
    if (!file.open(QIODevice::ReadOnly) || !copy.open())
        return false;
    copy.write(file.readAll());
    copy.close();
    const QSettings probe(copy.fileName(), QSettings::IniFormat);
    probe.allKeys();  // the file is read on the first look
    return probe.status() == QSettings::FormatError;
}

} // namespace

std::optional<QString> SetAsideUnreadableProfile(std::unique_ptr<platform::CProfile>& profile,
                                                 const std::function<std::unique_ptr<platform::CProfile>()>& reopen)
{
    const QString path = profile->FileName();
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    if (!Unreadable(path))
        return std::nullopt;
    const QString kept = FreeName(path);
    profile.reset();
    const bool moved = QFile::rename(path, kept);
    profile = reopen();
    if (!moved)
        return std::nullopt;
    return kept;
}
