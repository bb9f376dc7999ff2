#pragma once
// The dialog "Language packet conversion": the firmware file whose loader and program header a
// packet takes, the translation text file, and the packet file with its version and language.
// Its values live in profile section "File"; OK stores them even when it refuses them, so that
// nothing typed is lost while the dialog stays open with its complaint.

#include "common/DialogModel.h"

#include <QString>

#include <optional>
#include <string>

class IFileChooser;

class CLanguagePacketDlg : public CDialogModel {
public:
    static constexpr int kTemplateId = 266;
    static constexpr int kIdBrowseFirmware = 1010;
    static constexpr int kIdBrowseText = 1011;
    static constexpr int kIdBrowseLanguage = 1012;
    static constexpr int kIdFirmwareFile = 1188;
    static constexpr int kIdTextFile = 1189;
    static constexpr int kIdLanguageFile = 1190;
    static constexpr int kIdVersion = 1191;
    static constexpr int kIdLanguage = 1192;
    static constexpr int kShortestFileName = 5;
    static constexpr int kLongestVersion = 7;

    // Browse asks `chooser` (none: Browse does nothing).
    explicit CLanguagePacketDlg(IFileChooser* chooser);

    // The values as the conversion reads them.
    static QString GetLastTxtFile();
    static QString GetLastZefFile();
    static QString GetLastZlfFile();
    static QString GetZlfFileVersion();
    static QString GetZlfFileLanguage();

    // The proposals from a chosen text file's path; none when the path gives none.
    static std::optional<QString> LanguageFromFileName(const QString& path);
    static std::optional<QString> VersionFromFileName(const QString& path);

    // The last complaint of the checks, empty when the values are taken.
    static QString CheckValues(const QString& text, const QString& firmware, const QString& language,
                               const QString& version, const QString& languageName);

protected:
    void OnInitDialog() override;
    void OnCommand(int id) override;
    void OnOK() override;

private:
    void BrowseFile(int editId);
    void SetLanguageFromFileName(const QString& path);
    void SetVersionFromFileName(const QString& path);
    QString EditText(int id) const;

    IFileChooser* m_chooser;
};
