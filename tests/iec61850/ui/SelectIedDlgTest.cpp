/*
 * Tests the IED selection dialog and the SCL file browser, mostly by running them modally. A modal
 * call blocks the test, so a CWhenShown object is set up first; its timer fires inside the
 * dialog's event loop, finds the visible window and presses the buttons. The result is checked
 * once the modal call returns. The configurator test passes the dialog's Choose function to
 * SelectIed and so covers the two working together.
 */
#include "iec61850/ui/BrowseSclFile.h"
#include "iec61850/SclConfigurator.h"
#include "iec61850/ui/SelectIedDlg.h"

#include "TempFolder.h"

#include "common/Host.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Once a top-level window of type T shows, does `act` to it inside its own loop.
template <class T>
class CWhenShown {
public:
    // The object must outlive the modal call it serves, because its timer does the work. It acts
    // on one window only, so each dialog needs its own instance.
    explicit CWhenShown(std::function<void(T&)> act) : m_act(std::move(act))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* window = qobject_cast<T*>(w); window != nullptr && window->isVisible()) {
                    // Stopped before acting, so that a further tick cannot call m_act again if the
                    // action itself runs an event loop.
                    m_timer.stop();
                    m_act(*window);
                    return;
                }
            }
        });
        // The timer repeats every millisecond until a matching window is visible, so the window
        // need not exist yet.
        m_timer.start(1);
    }

private:
    std::function<void(T&)> m_act;
    QTimer m_timer;
};

std::vector<QString> Rows(const QListWidget& list)
{
    std::vector<QString> rows;
    for (int i = 0; i < list.count(); ++i)
        rows.push_back(list.item(i)->text());
    return rows;
}

} // namespace

TEST(SelectIedDlg, ControlsAndTheirFilling)
{
    CSelectIedDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), "Select IED");
    EXPECT_EQ(dlg.property("templateId").toInt(), 265);
    EXPECT_EQ(dlg.List()->property("controlId").toInt(), 1186);
    EXPECT_EQ(dlg.Button(CSelectIedDlg::kOkId)->property("controlId").toInt(), 1);
    EXPECT_EQ(dlg.Button(CSelectIedDlg::kCancelId)->property("controlId").toInt(), 2);
    EXPECT_EQ(dlg.List()->selectionMode(), QAbstractItemView::SingleSelection);

    // AddIed returns the number of names so far: 1, 2, then 3.
    EXPECT_EQ(dlg.AddIed(u"REF_B"), 1);
    EXPECT_EQ(dlg.AddIed(u"REF_A"), 2);
    EXPECT_EQ(dlg.AddIed(u"Syöttö"), 3);
    // Adding names selects nothing; the result is still empty before the dialog is accepted.
    EXPECT_EQ(dlg.GetSelectedIed(), u"");
    dlg.OnInitDialog();
    // In the order given, not sorted; the first is selected.
    EXPECT_EQ(Rows(*dlg.List()), (std::vector<QString>{"REF_B", "REF_A", QString::fromUtf8("Syöttö")}));
    ASSERT_EQ(dlg.List()->selectedItems().size(), 1);
    EXPECT_EQ(dlg.List()->selectedItems().front()->text(), "REF_B");

    CSelectIedDlg empty;
    empty.OnInitDialog();
    EXPECT_EQ(empty.List()->count(), 0);
    // Accepting with no rows must cope with there being no current item and leave the result
    // empty.
    empty.accept();
    EXPECT_EQ(empty.GetSelectedIed(), u"");
}

TEST(SelectIedDlg, OkTakesTheSelectionAndCancelNothing)
{
    {
        CSelectIedDlg dlg;
        dlg.AddIed(u"REF1");
        dlg.AddIed(u"REF2");
        CWhenShown<CSelectIedDlg> act([](CSelectIedDlg& shown) {
            // Rows count from zero, so this moves off the preselected REF1, and the REF2 result
            // shows that the selection was used and not the default.
            shown.List()->setCurrentRow(1);
            shown.Button(CSelectIedDlg::kOkId)->click();
        });
        EXPECT_EQ(dlg.DoModal(), kResultOk);
        EXPECT_EQ(dlg.GetSelectedIed(), u"REF2");
    }
    {
        CSelectIedDlg dlg;
        dlg.AddIed(u"REF1");
        CWhenShown<CSelectIedDlg> act([](CSelectIedDlg& shown) { shown.Button(CSelectIedDlg::kCancelId)->click(); });
        EXPECT_EQ(dlg.DoModal(), kResultCancel);
        EXPECT_EQ(dlg.GetSelectedIed(), u"");
    }
}

TEST(SelectIedDlg, ChoosesTheIedForTheConfigurator)
{
    CSclConfigurator scl;
    ASSERT_EQ(scl.ParseFile(TestDataPath("iec61850/station.scd").toStdString()), 0);
    std::vector<QString> shown;
    CWhenShown<CSelectIedDlg> ok([&](CSelectIedDlg& dlg) {
        // The rows are copied out while the dialog is open, for comparison after it has closed.
        shown = Rows(*dlg.List());
        dlg.Button(CSelectIedDlg::kOkId)->click();
    });
    EXPECT_EQ(scl.SelectIed(&CSelectIedDlg::Choose), scl.FindIed(u"REF1"));
    EXPECT_EQ(shown, (std::vector<QString>{"REF1", "REF2"}));

    // The earlier helper stopped its timer when it acted, so it cannot press OK in this second
    // dialog.
    CWhenShown<CSelectIedDlg> cancel([](CSelectIedDlg& dlg) { dlg.reject(); });
    EXPECT_EQ(scl.SelectIed(&CSelectIedDlg::Choose), nullptr);
}

TEST(BrowseSclFile, OpenDialogForSclFiles)
{
    TempFolder temp;
    const QString name = temp.File(QString::fromUtf8("Asema ä.scd"));
    // An empty file is enough: the dialog only needs an existing name to pick, here one with a
    // space and a non-ASCII letter.
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    QStringList filters;
    QString suffix;
    CWhenShown<QFileDialog> pick([&](QFileDialog& dlg) {
        filters = dlg.nameFilters();
        suffix = dlg.defaultSuffix();
        dlg.selectFile(name);
        // accept is protected in QFileDialog but public in QDialog; the call is virtual, so the
        // cast changes the access and not the function that runs.
        static_cast<QDialog&>(dlg).accept();  // QFileDialog's own accept takes the chosen file
    });
    std::string path;
    EXPECT_EQ(BrowseSclFile(path), 0);
    EXPECT_EQ(path, QFile::encodeName(name).toStdString());
    EXPECT_EQ(filters, (QStringList{"All SCL Files (*.scd *.cid *.iid)", "System Configuration Decription files (*.scd)",
                                    "Device Description files (*.cid *.iid)", "All Files (*.*)"}));
    EXPECT_EQ(suffix, "scd");

    CWhenShown<QFileDialog> cancel([](QFileDialog& dlg) { dlg.reject(); });
    // A marker value, to show that cancelling returns -1 without touching the caller's path.
    path = "kept";
    EXPECT_EQ(BrowseSclFile(path), -1);
    EXPECT_EQ(path, "kept");
}
