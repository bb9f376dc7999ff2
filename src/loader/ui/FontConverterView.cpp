/*
 * Lays out the font converter window and keeps its preview picture in step with the dialog. The
 * input controls are created under the dialog's ids. The preview is a plain label without an id,
 * so the view gives the dialog a listener that fetches the picture again, and withdraws it on
 * destruction.
 */
#include "loader/ui/FontConverterView.h"

#include "loader/FontConverterDlg.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace {

using Dlg = CFontConverterDlg;

} // namespace

CFontConverterView::CFontConverterView(CFontConverterDlg& dialog, QWidget* parent)
    : CDialogView(dialog, parent), m_dialog(dialog)
{
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    // Pairs a slider with the edit for its value; the stretch of 1 gives the slider the width that
    // the edit, at most 70 pixels wide, leaves over.
    const auto sliderRow = [&](const QString& label, int slider, int value) {
        auto* row = new QHBoxLayout;
        row->addWidget(AddSlider(slider), 1);
        QLineEdit* text = AddEdit(value);
        text->setMaximumWidth(70);
        row->addWidget(text);
        form->addRow(label, row);
    };
    form->addRow(QStringLiteral("Character page:"), AddSlider(Dlg::kIdPage));
    sliderRow(QStringLiteral("Character:"), Dlg::kIdOffset, Dlg::kIdCode);
    form->addRow(QStringLiteral("Font:"), AddList(Dlg::kIdFace));
    sliderRow(QStringLiteral("Height:"), Dlg::kIdHeight, Dlg::kIdHeightText);
    sliderRow(QStringLiteral("Weight:"), Dlg::kIdWeight, Dlg::kIdWeightText);
    layout->addLayout(form);

    auto* preview = new QLabel(this);
    preview->setFixedSize(Dlg::kAreaSize, Dlg::kAreaSize);
    layout->addWidget(preview, 0, Qt::AlignLeft);
    // The label pointer is captured by value, since the listener is used after this constructor
    // has returned and a reference to the local would dangle.
    const auto show = [this, preview] { preview->setPixmap(QPixmap::fromImage(m_dialog.Preview())); };
    m_dialog.SetPreviewListener(show);
    // Run once by hand, so that a picture is there before the first change is reported.
    show();

    auto* range = new QHBoxLayout;
    range->addWidget(new QLabel(QStringLiteral("First:"), this));
    range->addWidget(AddEdit(Dlg::kIdFirst));
    range->addWidget(new QLabel(QStringLiteral("Last:"), this));
    range->addWidget(AddEdit(Dlg::kIdLast));
    range->addWidget(AddButton(Dlg::kIdRenderToFile, QStringLiteral("Render to file")));
    range->addWidget(AddButton(Dlg::kIdCreateDefaultFiles, QStringLiteral("Create default files")));
    layout->addLayout(range);
    // The window has no OK or Cancel: its close box ends it.
    layout->addWidget(AddProgressBar(Dlg::kIdProgress));
}

CFontConverterView::~CFontConverterView()
{
    // The listener holds this view's pointer, so it must go before the view does. The dialog has
    // to outlive the view for this call.
    m_dialog.SetPreviewListener({});
}
