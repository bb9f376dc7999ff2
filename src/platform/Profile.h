#pragma once
// The program's settings profile: sections of named values kept in an INI file (organisation
// "ZOLT", application = the program name), read and written like the platform's registry profile.
// Safe to use from several threads.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <optional>

class QSettings;

namespace platform {

class CProfile {
public:
    // The user's profile of the program `programName`.
    explicit CProfile(const QString& programName);
    // A profile kept in the given INI file (tests, other programs' trees).
    static std::unique_ptr<CProfile> FromFile(const QString& iniPath);
    ~CProfile();
    CProfile(const CProfile&) = delete;
    CProfile& operator=(const CProfile&) = delete;

    // Integers: a value that is missing or not a number gives the default.
    int GetInt(const QString& section, const QString& key, int defaultValue) const;
    bool WriteInt(const QString& section, const QString& key, int value);

    QString GetString(const QString& section, const QString& key, const QString& defaultValue = {}) const;
    bool WriteString(const QString& section, const QString& key, const QString& value);

    std::optional<QByteArray> GetBinary(const QString& section, const QString& key) const;
    bool WriteBinary(const QString& section, const QString& key, const QByteArray& value);

    bool HasValue(const QString& section, const QString& key) const;
    QStringList Keys(const QString& section) const;
    bool DeleteValue(const QString& section, const QString& key);
    // Removes the section and every section below it ("A" takes "A/B" with it).
    void DeleteSection(const QString& section);

    bool Sync();
    QString FileName() const;

    // The program-wide profile that device code reads; set by the application (or a test).
    static CProfile* Current();
    static void SetCurrent(CProfile* profile);

private:
    explicit CProfile(std::unique_ptr<QSettings> settings);
    static QString Path(const QString& section, const QString& key);

    mutable std::mutex m_mutex;
    std::unique_ptr<QSettings> m_settings;
};

} // namespace platform
