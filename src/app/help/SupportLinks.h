#pragma once
// "Homepage", "Support", "Version info" and "ZK-417 Cable": the maker's page, a support mail
// that names the device and can attach the saved document, and two PDFs of the current folder.
// The page and mail addresses are settings of the build (ZOLT_HOMEPAGE_URL, ZOLT_SUPPORT_MAIL).

#include <QString>
#include <QUrl>

class CDevice;
class IShellLauncher;

class CSupportLinks {
public:
    static QUrl Homepage();
    // `device` is null for an empty document; the document's path is attached only when the
    // document was saved under it. Every text is encoded, so that none adds a field of its own.
    static QUrl SupportMail(const CDevice* device, const QString& documentPath, bool saved);
    // Opens a file of the current folder with the desktop when it can be read ("Versions.pdf",
    // "ZK417.pdf"); false when it cannot.
    static bool OpenCurrentFolderFile(IShellLauncher& launcher, const QString& name);
};
