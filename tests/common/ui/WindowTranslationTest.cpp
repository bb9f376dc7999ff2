/*
 * Builds a menu bar and dialogs in memory, runs TranslateMenu or TranslateWindow over them with a
 * language table loaded from a text fixture, and compares the texts afterwards. Dialog controls
 * carry a controlId property beside their text, while menu entries have only their text. Each test
 * also holds a text that must stay as it was, so a match that is too loose fails just as a missing
 * one does.
 */
#include "common/LanguageTable.h"
#include "common/ui/WindowTranslation.h"

#include "TempFolder.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

const QString kFixture = TestDataPath("common/language-fi.txt");

} // namespace

TEST(WindowTranslation, MenusAreTranslatedByTextPrefix)
{
    QMenuBar bar;
    QMenu* file = bar.addMenu("&File");
    QAction* open = file->addAction("&Open...\tCtrl+O");
    QAction* saveAs = file->addAction("Save As...");
    QMenu* device = bar.addMenu("&Device");
    QAction* write = device->addAction("Write Changed Settings\tF10");
    QMenu* help = bar.addMenu("&Help");

    TranslateMenu(CLanguageTable(kFixture), &bar);
    EXPECT_EQ(file->title(), "Tiedosto");
    // The part after the tab is the shortcut and survives: only "&Open..." gives way to "Avaa...".
    EXPECT_EQ(open->text(), "Avaa...\tCtrl+O");
    EXPECT_EQ(saveAs->text(), QString::fromUtf8("Tallenna nimellä..."));
    EXPECT_EQ(device->title(), "Laite");
    EXPECT_EQ(write->text(), "Kirjoita muuttuneet\tF10");
    EXPECT_EQ(help->title(), "&Help");
}

namespace {

QPushButton* Control(QDialog& d, const QString& text, int id)
{
    // The dialog as parent makes the button one of its children and deletes it with the dialog.
    auto* b = new QPushButton(text, &d);
    b->setProperty("controlId", id);
    return b;
}

} // namespace

TEST(WindowTranslation, DialogsAreTranslatedByTheirOwnSection)
{
    QDialog dialog;
    dialog.setWindowTitle("Line Settings of COM3");
    QPushButton* port = Control(dialog, "Port", 1001);
    QPushButton* portToo = Control(dialog, "Port B", 1002);  // only the first match changes
    QPushButton* word = Control(dialog, "Word 2 apart", 1003);
    QPushButton* wordless = Control(dialog, "Words", 1004);
    QPushButton* speed = Control(dialog, "Speed", 1005);
    auto* edit = new QLineEdit("Port", &dialog);
    edit->setProperty("controlId", 1000);  // edit boxes are never translated

    TranslateWindow(CLanguageTable(kFixture), &dialog);
    // The whole caption is replaced, so the "of COM3" at its end goes too.
    EXPECT_EQ(dialog.windowTitle(), "Linjan asetukset");
    EXPECT_EQ(port->text(), "Portti");
    EXPECT_EQ(portToo->text(), "Port B");
    EXPECT_EQ(word->text(), "Sana");
    EXPECT_EQ(wordless->text(), "Words");
    EXPECT_EQ(speed->text(), "Speed");  // the empty text ended the section's items
    // Same text as the translated button, so here the kind of control decides, not the text.
    EXPECT_EQ(edit->text(), "Port");
}

TEST(WindowTranslation, AFixedSectionTranslatesADialogWhoseCaptionItPrefixes)
{
    QDialog dialog;
    dialog.setWindowTitle("Communication Settings");
    QPushButton* b = Control(dialog, "Baud rate", 1010);
    TranslateWindow(CLanguageTable(kFixture), &dialog);
    EXPECT_EQ(dialog.windowTitle(), "Tiedonsiirto");
    EXPECT_EQ(b->text(), "Seis");  // the Com section's item B0 has the key "B"

    QDialog unknown;
    unknown.setWindowTitle("Unrelated");
    TranslateWindow(CLanguageTable(kFixture), &unknown);
    EXPECT_EQ(unknown.windowTitle(), "Unrelated");
}
