/*
 * Keeps the secrets as plain strings in a map, and one flag decides whether read, write and remove
 * work or fail as they would without a keyring.
 */
#pragma once
// A keyring for tests: entries in memory, or no keyring at all.

#include "app/settings/SecretStore.h"

#include <map>

class FakeSecretStore : public ISecretStore {
public:
    explicit FakeSecretStore(bool available = true) : m_available(available) {}

    ReadResult Read(const QString& key) override
    {
        if (!m_available)
            return {Status::Unavailable, {}};
        const auto found = m_entries.find(key);
        if (found == m_entries.end())
            return {Status::NotFound, {}};
        return {Status::Found, found->second};
    }
    bool Write(const QString& key, const QString& value) override
    {
        if (!m_available)
            return false;
        m_entries[key] = value;
        return true;
    }
    bool Remove(const QString& key) override
    {
        if (!m_available)
            return false;
        // Removing a key that is not there succeeds too; only a missing keyring gives false.
        m_entries.erase(key);
        return true;
    }

    std::map<QString, QString> m_entries;
    // Open to the tests, which can take the keyring away midway; the entries stay.
    bool m_available;
};
