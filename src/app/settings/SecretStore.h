#pragma once
// Where secrets of the options are kept: the desktop keyring, or a fake in tests. Every call
// answers before it returns; a store that cannot be reached says so rather than failing quietly.

#include <QString>

class ISecretStore {
public:
    enum class Status { Found, NotFound, Unavailable };
    struct ReadResult {
        Status status = Status::Unavailable;
        QString value;
    };

    virtual ~ISecretStore() = default;

    virtual ReadResult Read(const QString& key) = 0;
    // False when the secret could not be stored.
    virtual bool Write(const QString& key, const QString& value) = 0;
    // True when no entry of that key remains.
    virtual bool Remove(const QString& key) = 0;
};
