/*
 * Stores typed values in a QSettings INI file, addressing each by a path that Path builds from
 * section and key. Each access to the settings holds m_mutex for its whole duration, since one
 * QSettings object is shared by the calling threads. Writes change the settings in memory, and
 * Sync forces them to the file. Separately, an atomic pointer names the program-wide profile; it
 * does not own it, so whoever sets it must keep the object alive.
 */
#include "platform/Profile.h"

#include <QSettings>

#include <atomic>

namespace platform {
namespace {
std::atomic<CProfile*> g_current{nullptr};
}

CProfile::CProfile(const QString& programName)
    : m_settings(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, "ZOLT", programName))
{
}

CProfile::CProfile(std::unique_ptr<QSettings> settings) : m_settings(std::move(settings)) {}

std::unique_ptr<CProfile> CProfile::FromFile(const QString& iniPath)
{
    // The constructor taking a QSettings is private, so std::make_unique could not call it.
    return std::unique_ptr<CProfile>(new CProfile(std::make_unique<QSettings>(iniPath, QSettings::IniFormat)));
}

CProfile::~CProfile()
{
    // Only the current profile withdraws itself, so destroying a temporary one leaves the
    // program-wide pointer alone.
    if (g_current.load() == this)
        g_current.store(nullptr);
}

QString CProfile::Path(const QString& section, const QString& key)
{
    // QSettings separates groups with '/', so section "A\B" with key "C" becomes "A/B/C". An empty
    // key yields the section's own path, which Keys and DeleteSection rely on.
    QString s = section;
    s.replace('\\', '/');
    return key.isEmpty() ? s : s + '/' + key;
}

int CProfile::GetInt(const QString& section, const QString& key, int defaultValue) const
{
    std::lock_guard lock(m_mutex);
    const QVariant v = m_settings->value(Path(section, key));
    if (!v.isValid())
        return defaultValue;
    bool ok = false;
    const QString text = v.toString().trimmed();
    // Base 0 lets the prefix choose the base: "0x10" reads as 16 and "010" as octal 8.
    const qlonglong n = text.toLongLong(&ok, 0);
    if (!ok)
        return defaultValue;
    // Parsing in 64 bits and keeping the low 32 accepts unsigned notation: "0xFFFFFFFF" gives -1,
    // where a plain int conversion would fail and return the default.
    return static_cast<int>(static_cast<uint32_t>(n));
}

bool CProfile::WriteInt(const QString& section, const QString& key, int value)
{
    std::lock_guard lock(m_mutex);
    m_settings->setValue(Path(section, key), value);
    // Success means that QSettings has recorded no error so far, not that the value has reached
    // the disk.
    return m_settings->status() == QSettings::NoError;
}

QString CProfile::GetString(const QString& section, const QString& key, const QString& defaultValue) const
{
    std::lock_guard lock(m_mutex);
    const QVariant v = m_settings->value(Path(section, key));
    return v.isValid() ? v.toString() : defaultValue;
}

bool CProfile::WriteString(const QString& section, const QString& key, const QString& value)
{
    std::lock_guard lock(m_mutex);
    m_settings->setValue(Path(section, key), value);
    return m_settings->status() == QSettings::NoError;
}

std::optional<QByteArray> CProfile::GetBinary(const QString& section, const QString& key) const
{
    std::lock_guard lock(m_mutex);
    const QVariant v = m_settings->value(Path(section, key));
    // Tells a missing value from one that is stored but empty.
    if (!v.isValid())
        return std::nullopt;
    return v.toByteArray();
}

bool CProfile::WriteBinary(const QString& section, const QString& key, const QByteArray& value)
{
    std::lock_guard lock(m_mutex);
    m_settings->setValue(Path(section, key), value);
    return m_settings->status() == QSettings::NoError;
}

bool CProfile::HasValue(const QString& section, const QString& key) const
{
    std::lock_guard lock(m_mutex);
    return m_settings->contains(Path(section, key));
}

QStringList CProfile::Keys(const QString& section) const
{
    std::lock_guard lock(m_mutex);
    // The group is state of the shared QSettings object. The lock must last until endGroup, or
    // another thread's path would be resolved below this section. Only direct keys are listed, not
    // those of subsections.
    m_settings->beginGroup(Path(section, {}));
    QStringList keys = m_settings->childKeys();
    m_settings->endGroup();
    return keys;
}

bool CProfile::DeleteValue(const QString& section, const QString& key)
{
    std::lock_guard lock(m_mutex);
    const QString path = Path(section, key);
    // Asks m_settings directly, because HasValue would lock the same non-recursive mutex again and
    // deadlock.
    if (!m_settings->contains(path))
        return false;
    m_settings->remove(path);
    return true;
}

void CProfile::DeleteSection(const QString& section)
{
    std::lock_guard lock(m_mutex);
    // QSettings takes an empty name as the current group, which is the root here, so an empty
    // section removes the whole profile.
    m_settings->remove(Path(section, {}));
}

bool CProfile::Sync()
{
    std::lock_guard lock(m_mutex);
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}

QString CProfile::FileName() const
{
    std::lock_guard lock(m_mutex);
    return m_settings->fileName();
}

CProfile* CProfile::Current()
{
    return g_current.load();
}

void CProfile::SetCurrent(CProfile* profile)
{
    g_current.store(profile);
}

} // namespace platform
