#pragma once
// The recent-file list: up to 8 paths, the newest first, kept in the profile section
// "Recent File List" as "File1" to "File8".

#include <QString>
#include <QStringList>

namespace platform {
class CProfile;
}

class CRecentFileList {
public:
    static constexpr int kDefaultSize = 8;

    explicit CRecentFileList(int size = kDefaultSize) : m_size(size) {}

    // Entries that are missing or empty are skipped.
    void ReadList(const platform::CProfile& profile);
    // Writes every entry and removes the names of the slots left empty.
    void WriteList(platform::CProfile& profile) const;

    // Puts the path first (moving it up when it is there already).
    void Add(const QString& path);
    void Remove(int index);

    const QStringList& Entries() const { return m_entries; }
    int Size() const { return m_size; }

private:
    int m_size;
    QStringList m_entries;
};
