#pragma once
// The program's name, the executable's file name without folder and extension: it names the
// settings profile and the window, and selects the edition.

#include <QString>

class CProgramName {
public:
    explicit CProgramName(QString name) : m_name(std::move(name)) {}
    // The name of the executable at `path`.
    static CProgramName FromExecutablePath(const QString& path);

    const QString& Text() const { return m_name; }

    // The upper-cased name does not contain "ZOLT".
    bool IsOemEdition() const;
    // At least 6 characters ending "_beta" or "_BETA".
    bool IsBetaEdition() const;
    // At least 5 characters ending "_sys" or "_SYS".
    bool IsSysEdition() const;
    // The name contains "Tavoline" (case as written): its folders default elsewhere.
    bool IsTavolineEdition() const;
    // The name is "Zoltcfg" in any case: the current settings document type is the program's own
    // rather than the edition's.
    bool IsMainEdition() const;

private:
    bool EndsWithEither(const char* lower, const char* upper, qsizetype minLength) const;

    QString m_name;
};
