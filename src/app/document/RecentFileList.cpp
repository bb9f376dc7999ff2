/*
 * Keeps a bounded list of paths without duplicates and moves it to and from numbered profile
 * entries. Add puts the newest path first, and ReadList and WriteList keep that order.
 */
#include "app/document/RecentFileList.h"

#include "platform/Profile.h"

namespace {

const QString kSection = QStringLiteral("Recent File List");

QString EntryName(int index)
{
    // Slots count from 0 and names from 1: index 0 gives "File1".
    return QStringLiteral("File%1").arg(index + 1);
}

} // namespace

void CRecentFileList::ReadList(const platform::CProfile& profile)
{
    m_entries.clear();
    for (int i = 0; i < m_size; ++i) {
        const QString path = profile.GetString(kSection, EntryName(i));
        if (!path.isEmpty() && !m_entries.contains(path))
            m_entries.push_back(path);
    }
}

void CRecentFileList::WriteList(platform::CProfile& profile) const
{
    for (int i = 0; i < m_size; ++i) {
        if (i < m_entries.size())
            profile.WriteString(kSection, EntryName(i), m_entries[i]);
        else
            profile.DeleteValue(kSection, EntryName(i));
    }
}

void CRecentFileList::Add(const QString& path)
{
    if (path.isEmpty())
        return;
    // Removing the path first keeps it unique and lets a known path move up without pushing
    // another out.
    m_entries.removeAll(path);
    m_entries.push_front(path);
    while (m_entries.size() > m_size)
        m_entries.pop_back();
}

void CRecentFileList::Remove(int index)
{
    if (index >= 0 && index < m_entries.size())
        m_entries.removeAt(index);
}
