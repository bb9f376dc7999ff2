#pragma once
// The passwords that the access-level dialog proposes when the user picks the configurator or the
// operator level: the settings "DefaultConfigPassword" and "DefaultOperatorPassword", which the
// program keeps in protected storage for the current user. The application installs the reader of
// that storage at start-up; until it does (and in tests that install none) both are empty.

#include <string>

class IDefaultPasswords {
public:
    // The reader in use; never null.
    static const IDefaultPasswords& Current();
    // Installs a reader (null: back to the one that gives empty texts). The caller keeps it alive
    // while installed.
    static void SetCurrent(const IDefaultPasswords* passwords);

    virtual ~IDefaultPasswords() = default;
    // UTF-8 texts; empty when none is stored.
    virtual std::string DefaultConfigPassword() const = 0;
    virtual std::string DefaultOperatorPassword() const = 0;
};

