#pragma once
// The About box: the program's name as caption, the branding pictures "logo1.bmp" and
// "logo2.bmp", a notice (the built-in one, or the text of "About.txt") and the version. The
// pictures and the text file are found among the program's data.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 100;
    static constexpr qint64 kMaxNoticeBytes = 510;
    static constexpr const char* kNoticeFile = "About.txt";

    CAboutDlg(const QString& programName, const QString& versionText, QWidget* parent = nullptr);

    int DoModal();
    void OnInitDialog();
    QWidget* Control(int id) const;

    static QString BuiltInNotice();

private:
    QString m_programName;
    QLabel* m_logo1 = nullptr;
    QLabel* m_logo2 = nullptr;
    QPlainTextEdit* m_notice = nullptr;
    QLineEdit* m_version = nullptr;
};
