/*
 * Builds, fills and lays out the form for virtual measurements. User input goes straight to the
 * model through the connected lambdas; the model's notices queue a Refresh, which takes one
 * snapshot into m_shown, writes it into the controls and calls Layout. Layout places everything
 * from that same snapshot, so it can also run alone on a resize or a scroll move. m_refreshing is
 * set while Refresh fills the controls, which keeps the values it writes from going back to the
 * model as user input.
 */
#include "records/ui/VirtualMeasForm.h"

#include "common/QtText.h"
#include "records/VirtualMeasRules.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QSplitter>
#include <QTabBar>

#include <algorithm>

namespace {

constexpr int kRowPitch = 30;
constexpr int kFirstRow = 80;
constexpr int kScrollBarWidth = 30;
constexpr int kScrollExtra = 160;

// Creates a control that the parent owns and tags it with its id. The text is applied to types
// that have setText; QTabBar has none, so the requires test drops that branch for it at compile
// time.
template <typename Control>
Control* Make(QWidget* parent, int id, const QString& text = {})
{
    auto* control = new Control(parent);
    control->setProperty("controlId", id);
    if constexpr (requires { control->setText(text); }) {
        if (!text.isEmpty())
            control->setText(text);
    }
    return control;
}

QString Text(const std::string& utf8) { return QString::fromStdString(utf8); }

} // namespace

CVirtualMeasForm::CVirtualMeasForm(CVirtualMeas& model, QWidget* parent) : QWidget(parent), m_model(model)
{
    setProperty("templateId", kTemplateId);
    m_enable = Make<QCheckBox>(this, kEnableId, QStringLiteral("Enable virtual measurement"));
    m_tabs = Make<QTabBar>(this, kTabId);
    for (int i = 1; i <= kPlayerSlots; ++i)
        m_tabs->addTab(QString::number(i));
    m_sourceText = Make<QLineEdit>(this, kSourceTextId);
    m_sourceText->setReadOnly(true);
    m_controlMode = Make<QPushButton>(this, kControlModeId, QStringLiteral("Change to control mode"));
    for (size_t i = 0; i < m_rows.size(); ++i) {
        RowControls& r = m_rows[i];
        r.label = new QLabel(this);
        r.amplitude = new QSlider(Qt::Horizontal, this);
        r.amplitude->setPageStep(100);
        r.amplitudeText = new QLineEdit(this);
        r.amplitudeText->setReadOnly(true);
        r.angle = new QSlider(Qt::Horizontal, this);
        r.angle->setRange(0, 360);
        r.angle->setPageStep(10);
        r.angleText = new QLineEdit(this);
        r.angleText->setReadOnly(true);
        const int row = static_cast<int>(i);
        connect(r.amplitude, &QSlider::valueChanged, this, [this, row](int value) {
            if (!m_refreshing)
                m_model.SetAmplitudePosition(row, value);
        });
        connect(r.angle, &QSlider::valueChanged, this, [this, row](int value) {
            if (!m_refreshing)
                m_model.SetAnglePosition(row, value);
        });
    }
    m_cyclesLabel = new QLabel(QStringLiteral("Cycles:"), this);
    m_cycles = Make<QLineEdit>(this, kCyclesId, QStringLiteral("0"));
    m_go = Make<QPushButton>(this, kGoId, QStringLiteral("Go!"));
    m_frequencyLabel = new QLabel(QStringLiteral("Frequency:"), this);
    m_frequency = Make<QLineEdit>(this, kFrequencyId, Text(CVirtualMeas::kInitialFrequency));
    m_repeatsLabel = new QLabel(QStringLiteral("Repeats:"), this);
    m_repeats = Make<QLineEdit>(this, kRepeatsId, QStringLiteral("1"));
    m_runSequence = Make<QPushButton>(this, kRunSequenceId, QStringLiteral("Run sequence!"));
    m_scroll = new QScrollBar(Qt::Vertical, this);

    // clicked reports the user's click and not a setChecked call, so this handler needs no
    // m_refreshing test; textEdited below likewise stays silent on setText.
    connect(m_enable, &QCheckBox::clicked, this, [this](bool checked) { m_model.OnEnableClicked(checked); });
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int slot) {
        if (!m_refreshing)
            m_model.SelectSlot(slot);
    });
    connect(m_controlMode, &QPushButton::clicked, this, [this] { m_model.OnControlMode(); });
    connect(m_go, &QPushButton::clicked, this, [this] { m_model.OnGo(); });
    connect(m_runSequence, &QPushButton::clicked, this, [this] { m_model.OnRunSequence(); });
    connect(m_cycles, &QLineEdit::textEdited, this, [this](const QString& t) { m_model.OnCyclesChanged(t.toStdString()); });
    connect(m_frequency, &QLineEdit::textEdited, this, [this](const QString& t) {
        m_model.SetFrequencyText(t.toStdString());
        // Typing clears the invalid colour at once; a later Refresh brings it back if the snapshot
        // still says invalid.
        m_frequency->setStyleSheet({});
    });
    connect(m_repeats, &QLineEdit::textEdited, this, [this](const QString& t) { m_model.SetRepeatsText(t.toStdString()); });
    connect(m_scroll, &QScrollBar::valueChanged, this, [this] { Layout(); });

    // The first callback queues its work, while the second runs at once in the caller's thread. A
    // queued Refresh reads the state current when it runs, so several notices in a row end at the
    // latest one.
    m_model.SetForm({[this] { QMetaObject::invokeMethod(this, "Refresh", Qt::QueuedConnection); },
                     [this] { FitPaneWidth(); }});
    Refresh();
}

// The callbacks hold this form's pointer, so the model must drop them before the form goes. The
// model is held by reference and has to outlive the form.
CVirtualMeasForm::~CVirtualMeasForm() { m_model.SetForm({}); }

void CVirtualMeasForm::ShowRow(int i, const VirtualChannel* row, bool enabled)
{
    RowControls& r = m_rows[static_cast<size_t>(i)];
    // An unused row keeps its old contents; Layout hides it by the same InUse test.
    if (row == nullptr)
        return;
    r.label->setText(Text(row->name));
    // The range comes first because setValue clamps to it. A sliderRange of 150 with a factor of
    // 10 gives positions 0 to 1500.
    r.amplitude->setRange(0, row->sliderRange * row->decimalsFactor);
    r.amplitude->setValue(row->amplitudePosition);
    r.amplitudeText->setText(Text(row->status.empty() ? row->amplitudeText : row->status));
    r.angle->setValue(row->anglePosition);
    r.angleText->setText(Text(row->angleText));
    for (QWidget* w : {static_cast<QWidget*>(r.label), static_cast<QWidget*>(r.amplitude),
                       static_cast<QWidget*>(r.amplitudeText), static_cast<QWidget*>(r.angle),
                       static_cast<QWidget*>(r.angleText)})
        w->setEnabled(enabled);
    // The colours tell a device channel's state: overflow, coarse coding, a signal sent.
    QString style;
    // The first match wins, so overflow hides coarse coding and both hide the signal colour. Rows
    // with address 0 end with an empty style, which clears a colour left from another slot.
    if (row->address != 0) {
        if (row->overflow)
            style = QStringLiteral("QLineEdit { color: rgb(255,128,128); background: black; }");
        else if (row->coarseUsed)
            style = QStringLiteral("QLineEdit { background: rgb(255,160,128); }");
        else if (row->amplitudePosition > 0 || row->linked[2] > 0)
            style = QStringLiteral("QLineEdit { background: rgb(128,255,128); }");
    }
    r.amplitudeText->setStyleSheet(style);
}

void CVirtualMeasForm::Refresh()
{
    m_refreshing = true;
    m_shown = m_model.Take();
    const CVirtualMeas::ControlStates& c = m_shown.states;
    m_enable->setEnabled(c.checkBoxEnabled);
    m_enable->setChecked(c.checked);
    m_tabs->setCurrentIndex(m_shown.slot);
    for (int i = 0; i < CVirtualMeas::kRowsPerSlot; ++i) {
        const auto* row = i < static_cast<int>(m_shown.rows.size()) ? &m_shown.rows[static_cast<size_t>(i)] : nullptr;
        ShowRow(i, row != nullptr && row->InUse() ? row : nullptr, c.rows);
    }
    // A refresh must not overwrite a number being typed. The frequency and repeats texts are not
    // written here at all; those edits keep what the user entered.
    if (!m_cycles->hasFocus())
        m_cycles->setText(QString::number(m_shown.cycles));
    m_cycles->setEnabled(c.cycles);
    m_sourceText->setText(m_shown.sourceText.has_value() ? Utf16ToQString(*m_shown.sourceText) : QString());
    m_sourceText->setEnabled(c.playback);
    m_controlMode->setEnabled(c.playback);
    m_frequency->setEnabled(c.frequency);
    m_frequency->setStyleSheet(m_shown.frequencyInvalid ? QStringLiteral("QLineEdit { background: rgb(255,128,128); }")
                                                        : QString());
    m_repeats->setEnabled(c.sequence);
    m_runSequence->setEnabled(c.sequence);
    m_go->setEnabled(c.go);
    m_refreshing = false;
    Layout();
}

void CVirtualMeasForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Layout();
}

void CVirtualMeasForm::Layout()
{
    const bool on = m_shown.states.checked;
    int shownRows = 0;
    bool gap = false;
    for (int i = 0; i < static_cast<int>(m_shown.rows.size()) && i < CVirtualMeas::kRowsPerSlot; ++i) {
        if (m_shown.rows[static_cast<size_t>(i)].InUse() && on) {
            ++shownRows;
            gap = gap || m_shown.rows[static_cast<size_t>(i)].address != 0;
        }
    }
    const bool playback = m_shown.sourceText.has_value();
    // The 3 stands for the cycles, frequency and repeats lines. Six rows in use, one of them a
    // device channel, without playback give 80 + (6 + 1 + 0 + 3) * 30 = 380; with the extra 160
    // that is 540, so a height of 500 scrolls over 0 to 40.
    const int content = kFirstRow + (shownRows + (gap ? 1 : 0) + (playback ? 2 : 0) + 3) * kRowPitch;
    const bool scrolled = content + kScrollExtra > height();
    const int w = std::max(5, width() - 20 - (scrolled ? kScrollBarWidth : 0));
    m_scroll->setVisible(scrolled);
    // A smaller range can clamp the value, and valueChanged then runs Layout nested. That inner
    // pass sets the same range and so goes no deeper; the value is read below, after the clamp.
    m_scroll->setRange(0, std::max(0, content + kScrollExtra - height()));
    m_scroll->setGeometry(width() - kScrollBarWidth + 10, 0, kScrollBarWidth - 10, height());
    const int top = -(scrolled ? m_scroll->value() : 0);

    m_enable->setGeometry(10, top + 10, w, 20);
    m_tabs->setGeometry(10, top + 40, w, 25);
    const int label = std::max(5, std::min(w / 5, 50));
    const int amplitudeEdit = std::max(5, std::min(w / 5, 100));
    const int angleEdit = std::max(5, std::min(w / 5, 40));
    const int angleSlider = std::max(5, std::min(w / 5, 180));
    // The amplitude slider takes what the others leave: a w of 500 gives them 50, 100, 40 and 100,
    // and leaves 210.
    const int amplitudeSlider = std::max(5, w - label - amplitudeEdit - angleEdit - angleSlider);
    int y = top + kFirstRow;
    bool gapTaken = false;
    for (int i = 0; i < CVirtualMeas::kRowsPerSlot; ++i) {
        RowControls& r = m_rows[static_cast<size_t>(i)];
        const VirtualChannel* row = i < static_cast<int>(m_shown.rows.size()) ? &m_shown.rows[static_cast<size_t>(i)] : nullptr;
        const bool shown = on && row != nullptr && row->InUse();
        for (QWidget* c : {static_cast<QWidget*>(r.label), static_cast<QWidget*>(r.amplitude),
                           static_cast<QWidget*>(r.amplitudeText), static_cast<QWidget*>(r.angle),
                           static_cast<QWidget*>(r.angleText)})
            c->setVisible(shown);
        if (!shown)
            continue;
        // One empty row separates the first device channel from what is above it; it has to match
        // the gap counted in content.
        if (row->address != 0 && !gapTaken) {
            y += kRowPitch;
            gapTaken = true;
        }
        int x = 10;
        r.label->setGeometry(x, y, label, 22);
        r.amplitude->setGeometry(x += label, y, amplitudeSlider, 22);
        r.amplitudeText->setGeometry(x += amplitudeSlider, y, amplitudeEdit, 22);
        r.angleText->setGeometry(x += amplitudeEdit, y, angleEdit, 22);
        r.angle->setGeometry(x + angleEdit, y, angleSlider, 22);
        y += kRowPitch;
    }
    m_sourceText->setVisible(playback);
    m_controlMode->setVisible(playback);
    if (playback) {
        m_sourceText->setGeometry(10, y, w, 22);
        m_controlMode->setGeometry(10, y += kRowPitch, std::min(w, 180), 22);
        y += kRowPitch;
    }
    const int third = std::max(5, w / 3);
    m_cyclesLabel->setGeometry(10, y, third, 22);
    m_cycles->setGeometry(10 + third, y, third, 22);
    m_go->setGeometry(10 + 2 * third, y, third, 22);
    y += kRowPitch;
    m_frequencyLabel->setGeometry(10, y, third, 22);
    m_frequency->setGeometry(10 + third, y, 2 * third, 22);
    y += kRowPitch;
    m_repeatsLabel->setGeometry(10, y, third, 22);
    m_repeats->setGeometry(10 + third, y, third, 22);
    m_runSequence->setGeometry(10 + 2 * third, y, third, 22);
}

void CVirtualMeasForm::FitPaneWidth()
{
    auto* splitter = qobject_cast<QSplitter*>(parentWidget());
    if (splitter == nullptr)
        return;
    const int index = splitter->indexOf(this);
    // indexOf gives -1 when the form is not in the splitter, and at index 0 there is no left
    // neighbour to trade width with.
    if (index < 1)
        return;
    QList<int> sizes = splitter->sizes();
    const int together = sizes[index - 1] + sizes[index];
    // The leading :: is needed because the member of the same name hides the free function. No
    // value means the panes stay as they are.
    const std::optional<int> width = ::FitPaneWidth(together, sizes[index], m_model.IsEnabled());
    if (!width.has_value())
        return;
    // The two panes trade width and their sum stays: 900 together with a new width of 300 leaves
    // 600 for the neighbour.
    sizes[index] = *width;
    sizes[index - 1] = together - *width;
    splitter->setSizes(sizes);
}
