#include "app/settings/KeyringSecretStore.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

// With no session bus to reach a keyring, the store says so at once and keeps nothing anywhere
// else (no plain-file fallback).
TEST(KeyringSecretStore, WithoutAKeyringNothingIsStoredAndTheAnswerComesAtOnce)
{
    const QByteArray saved = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    CKeyringSecretStore store("Zoltcfg_keyring_test");
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(store.Read("DefaultConfigPassword").status, ISecretStore::Status::Unavailable);
    EXPECT_FALSE(store.Write("DefaultConfigPassword", "conf-secret"));
    EXPECT_EQ(store.Read("DefaultConfigPassword").status, ISecretStore::Status::Unavailable);
    EXPECT_FALSE(store.Remove("DefaultConfigPassword"));
    EXPECT_LT(clock.elapsed(), CKeyringSecretStore::kTimeoutMs);
    if (saved.isNull())
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    else
        qputenv("DBUS_SESSION_BUS_ADDRESS", saved);
}
