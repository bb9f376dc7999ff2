/*
 * Runs the dialog that gathers the file paths, version and language for a packet conversion. The
 * profile is the shared state: OnInitDialog fills the fields from it, OnOK writes them back and
 * then checks them, and the static getters read them from there without needing a dialog object.
 * Browsing for the text file also proposes a language and a version taken from its name.
 */
#include "loader/LanguagePacketDlg.h"

#include "common/FileChooser.h"
#include "common/Host.h"
#include "common/ProgramContext.h"
#include "platform/Profile.h"

namespace {

const QString kSection = QStringLiteral("File");
const QString kLastTxtFile = QStringLiteral("LastTxtFile");
const QString kLastZefFile = QStringLiteral("LastZefFile");
const QString kLastZlfFile = QStringLiteral("LastZlfFile");
const QString kZlfFileVersion = QStringLiteral("ZlfFileVersion");
const QString kZlfFileLanguage = QStringLiteral("ZlfFileLanguage");
// Shown in a path field as long as the profile holds no path for it.
const QString kEditMe = QStringLiteral("edit me");

// Returns the fallback both for a key that is not stored and when there is no current profile at
// all.
QString ProfileString(const QString& key, const QString& fallback)
{
    const platform::CProfile* profile = platform::CProfile::Current();
    return profile != nullptr ? profile->GetString(kSection, key, fallback) : fallback;
}

// Without a current profile the value is dropped silently.
void StoreString(const QString& key, const QString& value)
{
    if (platform::CProfile* profile = platform::CProfile::Current())
        profile->WriteString(kSection, key, value);
}

// Where the file name begins: behind the last separator, which must not be the first character.
std::optional<qsizetype> FileNameStart(const QString& path)
{
    // lastIndexOf gives -1 for a missing separator, so the larger result is the rightmost of
    // either kind. "C:\lang/a.txt" gives 7 and the name starts at 8; a bare "a.txt" gives -1 and
    // "/a.txt" gives 0, and both are turned down below.
    const qsizetype slash = std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'));
    if (slash <= 0)
        return std::nullopt;
    return slash + 1;
}

std::u16string ToU16(const QString& text) { return text.toStdU16String(); }

// What one Browse button needs: the edit field that receives the choice, the default extension and
// the filters to offer.
struct BrowseFilter {
    int edit;
    QString extension;
    std::vector<std::pair<QString, QString>> filters;
};

// The default branch serves the language file button; BrowseFile is reached only with one of the
// three Browse ids, so no other button ends up there.
BrowseFilter FilterFor(int button)
{
    const std::pair<QString, QString> all{QStringLiteral("All Files (*.*)"), QStringLiteral("*.*")};
    const std::pair<QString, QString> zlf{QStringLiteral("ZOLT Language File (*.zlf)"), QStringLiteral("*.zlf")};
    switch (button) {
    case CLanguagePacketDlg::kIdBrowseFirmware:
        return {CLanguagePacketDlg::kIdFirmwareFile, QStringLiteral("zef"),
                {{QStringLiteral("ZOLT Firmware File (*.zef)"), QStringLiteral("*.zef")}, zlf, all}};
    case CLanguagePacketDlg::kIdBrowseText:
        return {CLanguagePacketDlg::kIdTextFile, QStringLiteral("txt"),
                {{QStringLiteral("Raw Language File (*.txt)"), QStringLiteral("*.txt")}, all}};
    default:
        return {CLanguagePacketDlg::kIdLanguageFile, QStringLiteral("zlf"), {zlf, all}};
    }
}

} // namespace

// The chooser is kept as a plain pointer and not deleted here, so it must live as long as the
// dialog can browse.
CLanguagePacketDlg::CLanguagePacketDlg(IFileChooser* chooser)
    : CDialogModel(kTemplateId, u"Language packet conversion"), m_chooser(chooser)
{
    AddControl(kIdTextFile, DialogControlKind::Edit);
    AddControl(kIdFirmwareFile, DialogControlKind::Edit);
    AddControl(kIdLanguageFile, DialogControlKind::Edit);
    AddControl(kIdVersion, DialogControlKind::Edit);
    AddControl(kIdLanguage, DialogControlKind::Edit);
    AddControl(kIdBrowseFirmware, DialogControlKind::Button, u"Browse");
    AddControl(kIdBrowseText, DialogControlKind::Button, u"Browse");
    AddControl(kIdBrowseLanguage, DialogControlKind::Button, u"Browse");
    AddControl(kIdOk, DialogControlKind::Button, u"OK");
    AddControl(kIdCancel, DialogControlKind::Button, u"Cancel");
}

QString CLanguagePacketDlg::GetLastTxtFile() { return ProfileString(kLastTxtFile, {}); }
QString CLanguagePacketDlg::GetLastZefFile() { return ProfileString(kLastZefFile, {}); }
QString CLanguagePacketDlg::GetLastZlfFile() { return ProfileString(kLastZlfFile, {}); }
QString CLanguagePacketDlg::GetZlfFileVersion() { return ProfileString(kZlfFileVersion, QStringLiteral("1.1")); }
QString CLanguagePacketDlg::GetZlfFileLanguage() { return ProfileString(kZlfFileLanguage, QStringLiteral("English")); }

// The path fallbacks differ from those of the static getters: here an unset path shows the
// placeholder, while the getters return an empty string.
void CLanguagePacketDlg::OnInitDialog()
{
    SetText(kIdTextFile, ToU16(ProfileString(kLastTxtFile, kEditMe)));
    SetText(kIdFirmwareFile, ToU16(ProfileString(kLastZefFile, kEditMe)));
    SetText(kIdLanguageFile, ToU16(ProfileString(kLastZlfFile, kEditMe)));
    SetText(kIdVersion, ToU16(ProfileString(kZlfFileVersion, QStringLiteral("6.21"))));
    SetText(kIdLanguage, ToU16(ProfileString(kZlfFileLanguage, QStringLiteral("English"))));
}

QString CLanguagePacketDlg::EditText(int id) const { return QString::fromStdU16String(Text(id)); }

// Each failed check overwrites the complaint before it, so the last one wins: with both version
// and language empty the result is "Language missing". Paths are tested for length only, not for
// whether the files exist.
QString CLanguagePacketDlg::CheckValues(const QString& text, const QString& firmware, const QString& language,
                                        const QString& version, const QString& languageName)
{
    QString complaint;
    for (const QString& name : {text, firmware, language}) {
        // Five characters are the least that a one-letter name with a three-letter extension
        // takes, as in "a.txt".
        if (name.size() < kShortestFileName)
            complaint = QStringLiteral("Filename error (%1)").arg(name);
    }
    // Seven characters plus a zero byte fill the 8-byte version field of LanguagePacketData.
    if (version.isEmpty())
        complaint = QStringLiteral("Version missing");
    else if (version.size() > kLongestVersion)
        complaint = QStringLiteral("Version string too long, max 7");
    if (languageName.isEmpty())
        complaint = QStringLiteral("Language missing");
    return complaint;
}

void CLanguagePacketDlg::OnOK()
{
    const QString text = EditText(kIdTextFile);
    const QString firmware = EditText(kIdFirmwareFile);
    const QString language = EditText(kIdLanguageFile);
    const QString version = EditText(kIdVersion);
    const QString languageName = EditText(kIdLanguage);
    // Stored before EndDialog because the getters read the profile, not the fields; a caller that
    // acts on the closed dialog finds the new values there.
    StoreString(kLastTxtFile, text);
    StoreString(kLastZefFile, firmware);
    StoreString(kLastZlfFile, language);
    StoreString(kZlfFileVersion, version);
    StoreString(kZlfFileLanguage, languageName);
    const QString complaint = CheckValues(text, firmware, language, version, languageName);
    if (complaint.isEmpty()) {
        EndDialog(kIdOk);
        return;
    }
    // No EndDialog on this path, so the dialog stays open for a correction.
    IHost::Current().ShowSystemMessage(complaint.toStdString(), ProgramContext::Current().programName,
                                       SystemIcon::None);
}

void CLanguagePacketDlg::OnCommand(int id)
{
    // The Browse buttons are handled here; other commands go on to the base class and must keep
    // doing so.
    if (id == kIdBrowseFirmware || id == kIdBrowseText || id == kIdBrowseLanguage) {
        BrowseFile(id);
        return;
    }
    CDialogModel::OnCommand(id);
}

// The argument is the id of the pressed button; FilterFor maps it to the edit field whose text is
// read and replaced.
void CLanguagePacketDlg::BrowseFile(int button)
{
    if (m_chooser == nullptr)
        return;
    const BrowseFilter browse = FilterFor(button);
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Open;
    request.defaultExtension = browse.extension;
    request.filters = browse.filters;
    // A path with a folder and a three-letter extension starts the dialog there.
    const QString current = EditText(browse.edit);
    // Position of the dot if the extension has three letters. For "C:\x\a.txt", 10 characters
    // long, it is 6, and the backslash at 4 makes the path the initial name. The test for dot > 0
    // comes first because a text shorter than four characters would give a negative index. The
    // placeholder "edit me" has a 't' at 3 and is passed over.
    const qsizetype dot = current.size() - 4;
    if (dot > 0 && current[dot] == u'.') {
        const qsizetype slash = std::max(current.lastIndexOf(u'\\', dot), current.lastIndexOf(u'/', dot));
        if (slash > 0)
            request.initialName = current;
    }
    const std::optional<QString> chosen = m_chooser->ChooseFile(request);
    // A cancelled choice leaves the fields as they were.
    if (!chosen)
        return;
    SetText(browse.edit, ToU16(*chosen));
    // Runs only for the text file, whose name may carry both values; the proposals replace what
    // was typed in the version and language fields.
    if (button == kIdBrowseText) {
        SetLanguageFromFileName(*chosen);
        SetVersionFromFileName(*chosen);
    }
}

// Takes the file name up to the first underscore, dot, space or digit and capitalises it:
// "C:\lang\german_6.21.txt" gives "German". A name that begins with one of these, such as
// "6.21.txt", gives an empty string rather than nullopt, so the caller then empties the language
// field.
std::optional<QString> CLanguagePacketDlg::LanguageFromFileName(const QString& path)
{
    const std::optional<qsizetype> start = FileNameStart(path);
    if (!start)
        return std::nullopt;
    QString name = path.mid(*start);
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        if (c == u'_' || c == u'.' || c == u' ' || (c >= u'0' && c <= u'9')) {
            name.truncate(i);
            break;
        }
    }
    // Clearing bit 0x20 turns 'a' to 'z' into capitals; the range test keeps it away from other
    // characters, which would be changed into something unrelated.
    if (!name.isEmpty() && name[0] >= u'a' && name[0] <= u'z')
        name[0] = QChar(name[0].unicode() & ~0x20);
    return name;
}

// Takes everything from the first digit of the file name up to a three-letter extension:
// "C:\v2\English_6.21.txt" gives "6.21". Digits in folder names don't count, since the search
// starts at the file name. Text behind the number is kept, so "English_6.21_new.txt" proposes
// "6.21_new", which at eight characters CheckValues refuses.
std::optional<QString> CLanguagePacketDlg::VersionFromFileName(const QString& path)
{
    const std::optional<qsizetype> start = FileNameStart(path);
    if (!start)
        return std::nullopt;
    qsizetype digit = *start;
    while (digit < path.size() && !(path[digit] >= u'0' && path[digit] <= u'9'))
        ++digit;
    const QString rest = path.mid(digit);
    // At least one character must stand before the four of the extension. A name without digits
    // leaves rest empty and stops here too, before the index is used.
    if (rest.size() < 5 || rest[rest.size() - 4] != u'.')
        return std::nullopt;
    return rest.left(rest.size() - 4);
}

void CLanguagePacketDlg::SetLanguageFromFileName(const QString& path)
{
    // Without a proposal the field keeps its text.
    if (const auto language = LanguageFromFileName(path))
        SetText(kIdLanguage, ToU16(*language));
}

void CLanguagePacketDlg::SetVersionFromFileName(const QString& path)
{
    if (const auto version = VersionFromFileName(path))
        SetText(kIdVersion, ToU16(*version));
}
