/*
 * Answers questions about the program's edition by plain text tests on the executable's name. The
 * tests are independent of each other, so one name can pass several or none: "Zoltcfg_beta" is a
 * beta edition but neither OEM nor main.
 */
#include "app/application/ProgramName.h"

#include <QFileInfo>

CProgramName CProgramName::FromExecutablePath(const QString& path)
{
    // completeBaseName cuts at the last dot, so "tool.v2.exe" gives "tool.v2".
    return CProgramName(QFileInfo(path).completeBaseName());
}

bool CProgramName::EndsWithEither(const char* lower, const char* upper, qsizetype minLength) const
{
    // Two exact spellings are compared, so "_Beta" does not match. The callers' minimum is one
    // more than the suffix length, which rejects a name that is nothing but the suffix.
    return m_name.size() >= minLength &&
           (m_name.endsWith(QLatin1String(lower)) || m_name.endsWith(QLatin1String(upper)));
}

bool CProgramName::IsOemEdition() const
{
    return !m_name.toUpper().contains(QLatin1String("ZOLT"));
}

bool CProgramName::IsBetaEdition() const
{
    return EndsWithEither("_beta", "_BETA", 6);
}

bool CProgramName::IsSysEdition() const
{
    return EndsWithEither("_sys", "_SYS", 5);
}

bool CProgramName::IsTavolineEdition() const
{
    return m_name.contains(QLatin1String("Tavoline"));
}

bool CProgramName::IsMainEdition() const
{
    return m_name.compare(QLatin1String("Zoltcfg"), Qt::CaseInsensitive) == 0;
}
