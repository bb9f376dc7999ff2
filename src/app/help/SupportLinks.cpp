/*
 * Builds the homepage and support mail links and opens files of the current folder through the
 * launcher. The link functions only return a URL and start nothing.
 */
#include "app/help/SupportLinks.h"

#include "app/help/ShellLauncher.h"
#include "common/Utf8.h"
#include "model/Device.h"

#include <QFile>
#include <QFileInfo>

#ifndef ZOLT_HOMEPAGE_URL
#define ZOLT_HOMEPAGE_URL "https://www.zolt.invalid/"
#endif
#ifndef ZOLT_SUPPORT_MAIL
#define ZOLT_SUPPORT_MAIL "support@zolt.invalid"
#endif

namespace {

// An "&" becomes "%26" and so cannot begin a new mail field. The result is pure ASCII, so the
// Latin-1 conversion loses nothing.
QString Encoded(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

} // namespace

QUrl CSupportLinks::Homepage()
{
    return QUrl(QStringLiteral(ZOLT_HOMEPAGE_URL));
}

QUrl CSupportLinks::SupportMail(const CDevice* device, const QString& documentPath, bool saved)
{
    QString subject = QStringLiteral("Zoltcfg question");
    if (device != nullptr)
        subject += QStringLiteral(" (") + QString::fromStdU16String(device->GetDeviceType()) +
                   QStringLiteral(" serial:") + QString::fromStdU16String(device->GetSerialNumber().GetText()) + ')';
    QString link = QStringLiteral("mailto:" ZOLT_SUPPORT_MAIL "?subject=") + Encoded(subject);
    if (device != nullptr && saved && !documentPath.isEmpty())
        link += QStringLiteral("&Attach=") + Encoded(documentPath);
    return QUrl(link, QUrl::StrictMode);
}

bool CSupportLinks::OpenCurrentFolderFile(IShellLauncher& launcher, const QString& name)
{
    // The name is made absolute because the file URL has no current folder to resolve a relative
    // one against.
    const QString path = QFileInfo(name).absoluteFilePath();
    if (!QFile(path).open(QIODevice::ReadOnly))
        return false;
    return launcher.OpenUrl(QUrl::fromLocalFile(path));
}
