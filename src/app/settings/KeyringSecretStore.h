#pragma once
// Secrets in the desktop keyring (the Secret Service or KWallet through QtKeychain), one entry per
// key under the service "ZOLT <program name>". Each call waits for the keyring's answer while
// the event loop goes on, up to a time-out; a keyring that does not answer counts as unavailable.
// Never falls back to a plain file.

#include "app/settings/SecretStore.h"

#include <QString>

class CKeyringSecretStore : public ISecretStore {
public:
    static constexpr int kTimeoutMs = 10000;

    explicit CKeyringSecretStore(const QString& programName);

    ReadResult Read(const QString& key) override;
    bool Write(const QString& key, const QString& value) override;
    bool Remove(const QString& key) override;

private:
    QString m_service;
};
