/*
 * Runs the About dialog against a temporary program folder. The fixture makes that folder the
 * program folder, a test writes the pictures and notice text it needs there, and OnInitDialog then
 * fills the controls, which are fetched by number. The dialogs are never shown, so visibility is
 * checked with isHidden and the layout has to be activated by hand before a width means anything.
 */
#include "app/help/ui/AboutDlg.h"

#include "TempFolder.h"
#include "platform/ProgramFiles.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

namespace {

class AboutDlgTest : public ::testing::Test {
protected:
    // The folder member is already built when this body runs, and the destructor clears the
    // setting before the folder is removed.
    AboutDlgTest() { platform::CProgramFiles::SetProgramFolder(temp.Path()); }
    ~AboutDlgTest() override { platform::CProgramFiles::SetProgramFolder({}); }

    // Height is fixed at 40, so the width is what tells one picture from another. Naming the BMP
    // format keeps it independent of the file name.
    void Picture(const QString& name, int width) const
    {
        QImage image(width, 40, QImage::Format_RGB32);
        image.fill(Qt::blue);
        ASSERT_TRUE(image.save(temp.File(name), "BMP"));
    }
    // WriteOnly truncates, so a second call replaces the first text. The file closes on return,
    // before a dialog is opened.
    void Notice(const QByteArray& text) const
    {
        QFile file(temp.File("About.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    TempFolder temp;
};

} // namespace

TEST_F(AboutDlgTest, CaptionVersionAndTheBuiltInNoticeWithoutPictures)
{
    CAboutDlg dlg("Zoltcfg_sys", "2.2.213  (15.12.2020)");
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.windowTitle(), "Zoltcfg_sys");
    EXPECT_EQ(qobject_cast<QLineEdit*>(dlg.Control(1033))->text(), "2.2.213  (15.12.2020)");
    EXPECT_EQ(qobject_cast<QPlainTextEdit*>(dlg.Control(1000))->toPlainText(), CAboutDlg::BuiltInNotice());
    EXPECT_TRUE(dlg.Control(1150)->isHidden());
}

TEST_F(AboutDlgTest, TheVersionFieldShowsItsWholeText)
{
    for (const QString& version : {QStringLiteral("2.2.213  (15.12.2020)"),
                                   QStringLiteral("12.345.6789  (27.12.2026)  release candidate WWW")}) {
        CAboutDlg dlg("Zoltcfg", version);
        dlg.OnInitDialog();
        dlg.layout()->activate();
        auto* edit = qobject_cast<QLineEdit*>(dlg.Control(1033));
        const int textWidth = edit->fontMetrics().horizontalAdvance(version);
        // Strictly greater, so the field keeps some room beyond the text itself.
        EXPECT_GT(edit->width() - edit->contentsMargins().left() - edit->contentsMargins().right(), textWidth)
            << version.toStdString();
    }
}

TEST_F(AboutDlgTest, PicturesAndNoticeComeFromTheProgramsData)
{
    Picture("LOGO1.BMP", 120);  // names match whatever their case
    Picture("logo2.bmp", 300);
    QByteArray text = "Kalibroitu \xC3\xA4\xC3\xB6 ";
    Notice(text + QByteArray(600, 'x'));
    CAboutDlg dlg("Zoltcfg", "2.2.213  (15.12.2020)");
    dlg.OnInitDialog();
    auto* logo1 = qobject_cast<QLabel*>(dlg.Control(1150));
    EXPECT_FALSE(logo1->isHidden());
    EXPECT_EQ(logo1->pixmap().width(), 120);
    EXPECT_FALSE(dlg.Control(1152)->isHidden());
    const QString notice = qobject_cast<QPlainTextEdit*>(dlg.Control(1000))->toPlainText();
    EXPECT_TRUE(notice.startsWith(QString::fromUtf8("Kalibroitu \xC3\xA4\xC3\xB6")));
    // The notice is cut at 510 bytes: 16 bytes of opening text (the two accented letters take two
    // each) and 494 of the 600 x's.
    EXPECT_EQ(notice.toUtf8().size(), 510);

    // Logo 2 missing beside logo 1: its place is hidden. An empty notice file keeps the built-in one.
    QFile::remove(temp.File("logo2.bmp"));
    Notice("");
    CAboutDlg second("Zoltcfg", "v");
    second.OnInitDialog();
    EXPECT_TRUE(second.Control(1152)->isHidden());
    EXPECT_EQ(qobject_cast<QPlainTextEdit*>(second.Control(1000))->toPlainText(), CAboutDlg::BuiltInNotice());
}
