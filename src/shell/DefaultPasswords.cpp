/*
 * Holds the installed password reader in an atomic pointer. Current falls back to g_none, whose
 * texts are empty, while the pointer is null, so callers need no null check of their own.
 */
#include "shell/DefaultPasswords.h"

#include <atomic>

namespace {

class CNoDefaultPasswords : public IDefaultPasswords {
public:
    std::string DefaultConfigPassword() const override { return {}; }
    std::string DefaultOperatorPassword() const override { return {}; }
};

const CNoDefaultPasswords g_none;
std::atomic<const IDefaultPasswords*> g_passwords{nullptr};

} // namespace

const IDefaultPasswords& IDefaultPasswords::Current()
{
    const IDefaultPasswords* passwords = g_passwords.load();
    return passwords != nullptr ? *passwords : g_none;
}

void IDefaultPasswords::SetCurrent(const IDefaultPasswords* passwords)
{
    g_passwords.store(passwords);
}
