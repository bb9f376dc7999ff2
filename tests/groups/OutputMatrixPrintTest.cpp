// A long output matrix printed: the rows go onto as many sheets as they need, each sheet with the
// column heads and the legend, every row on exactly one sheet. Checked in a PDF through a text
// extractor, as a reader of the paper would see it.

#include "MatrixPageFixture.h"

#include "TempFolder.h"

#include "platform/PainterCanvas.h"

#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Each sheet as the parameter view prints one: the page fitted to the sheet's width and height
// by one isotropic scale, a margin above.
int PrintToPdf(COutputMatrixGroup& group, const QString& path)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(300);
    PageViewState view;
    const int sheets = group.GetPrintPageCount(view);
    QPainter painter(&writer);
    platform::CPainterCanvas dc(painter);
    const platform::Size resolution = dc.GetDeviceSize();
    const double down = static_cast<double>(resolution.cy) / (std::max(view.pageHeight, 1200) + 100);
    const double across = static_cast<double>(resolution.cx) / std::max(view.pageWidth, 1000);
    const double scale = std::min(down, across);
    for (int sheet = 1; sheet <= sheets; ++sheet) {
        if (sheet > 1)
            writer.newPage();
        const int saved = dc.SaveDC();
        dc.SetMapMode(platform::MapMode::Isotropic);
        dc.SetWindowExt({1000, 1000});
        dc.SetViewportExt({static_cast<int>(scale * 1000), static_cast<int>(scale * 1000)});
        dc.SetViewportOrg({175, static_cast<int>(50 + scale * 100)});
        view.printing = true;
        view.printPage = sheet;
        PageContext page{dc, view};
        EXPECT_TRUE(group.Draw(page));
        dc.RestoreDC(saved);
    }
    return sheets;
}

// The text of one sheet of the PDF, or none without the extractor.
std::optional<QString> SheetText(const QString& tool, const QString& pdf, int sheet)
{
    QProcess run;
    run.start(tool, {"-f", QString::number(sheet), "-l", QString::number(sheet), "-layout", pdf, "-"});
    if (!run.waitForFinished(30000) || run.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(run.readAllStandardOutput());
}

} // namespace

TEST(OutputMatrixPrinting, RowsGoOntoTheSheetsTheyNeedWithHeadsAndLegendOnEach)
{
    // 300 rows, of which Alarm C has no connection and is left out of the print.
    MatrixPages f(296);
    PageViewState view;
    EXPECT_EQ(f.matrix->GetPrintPageCount(view), 7); // 299 rows, 45 a sheet
    EXPECT_EQ(f.matrix->GetPageCount(), 7);
    EXPECT_EQ(view.pageHeight, 45 * 23 + 140);
    EXPECT_LE(view.pageHeight, 1200); // a sheet is printed at the scale of a short page

    // A short matrix is one sheet as high as its rows.
    MatrixPages few;
    EXPECT_EQ(few.matrix->GetPrintPageCount(view), 1);
    EXPECT_EQ(view.pageHeight, 3 * 23 + 140);

    const QString tool = QStandardPaths::findExecutable("pdftotext");
    if (tool.isEmpty())
        GTEST_SKIP() << "pdftotext (package poppler-utils) is needed to read the printed sheets";
    TempFolder tmp;
    const QString pdf = tmp.File("matrix.pdf");
    ASSERT_EQ(PrintToPdf(*f.matrix, pdf), 7);

    std::map<QString, int> printed;
    const QRegularExpression rowName(R"((Start A|Trip B|Alarm C|Block D|Extra signal \d+)\b)");
    for (int sheet = 1; sheet <= 7; ++sheet) {
        SCOPED_TRACE(sheet);
        const std::optional<QString> text = SheetText(tool, pdf, sheet);
        ASSERT_TRUE(text);
        EXPECT_TRUE(text->contains("Output matrix"));
        EXPECT_TRUE(text->contains("connected and latched"));
        for (const char* head : {"T1", "T2", "L1"})
            EXPECT_TRUE(text->contains(QRegularExpression(QString("\\b") + head + "\\b"))) << head;
        int rows = 0;
        for (auto it = rowName.globalMatch(*text); it.hasNext(); ++rows)
            ++printed[it.next().captured(1)];
        EXPECT_EQ(rows, sheet < 7 ? 45 : 299 - 6 * 45);
    }
    EXPECT_EQ(printed.count("Alarm C"), 0u);
    EXPECT_EQ(printed.size(), 299u);
    for (const auto& [name, count] : printed)
        EXPECT_EQ(count, 1) << name.toStdString();
    // A sheet past the last holds no rows.
    const std::optional<QString> past = SheetText(tool, pdf, 8);
    EXPECT_FALSE(past && past->contains("Extra signal"));
}
