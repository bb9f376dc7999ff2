#pragma once
// The virtual measurement form (template 269), the third column of the parameter row: the check
// box, the five slot tabs, 22 rows of label, amplitude slider and edit, angle edit and slider,
// and the player controls. It shows a CVirtualMeas and feeds the user's changes into it; the
// model's change notices, which may come from the worker, reach it as queued refreshes.

#include "records/VirtualMeas.h"

#include <QWidget>

#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QSlider;
class QTabBar;

class CVirtualMeasForm : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 269;
    static constexpr int kEnableId = 1251;
    static constexpr int kTabId = 1257;
    static constexpr int kSourceTextId = 1282;
    static constexpr int kControlModeId = 1012;
    static constexpr int kCyclesId = 1227;
    static constexpr int kGoId = 1010;
    static constexpr int kFrequencyId = 1249;
    static constexpr int kRepeatsId = 1258;
    static constexpr int kRunSequenceId = 1011;

    explicit CVirtualMeasForm(CVirtualMeas& model, QWidget* parent = nullptr);
    ~CVirtualMeasForm() override;

    // Shows the model's current state; invokable by name, so that a notice from the worker is
    // queued by Qt alone, with no functor of ours handed between the threads.
    Q_INVOKABLE void Refresh();
    // The parameter view and this form share the splitter they are in by the width bands.
    void FitPaneWidth();

    struct RowControls {
        QLabel* label = nullptr;
        QSlider* amplitude = nullptr;
        QLineEdit* amplitudeText = nullptr;
        QSlider* angle = nullptr;
        QLineEdit* angleText = nullptr;
    };
    const RowControls& Row(int i) const { return m_rows[static_cast<size_t>(i)]; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Layout();
    void ShowRow(int i, const VirtualChannel* row, bool enabled);

    CVirtualMeas& m_model;
    CVirtualMeas::Snapshot m_shown;
    bool m_refreshing = false;
    QCheckBox* m_enable = nullptr;
    QTabBar* m_tabs = nullptr;
    QLineEdit* m_sourceText = nullptr;
    QPushButton* m_controlMode = nullptr;
    std::array<RowControls, CVirtualMeas::kRowsPerSlot> m_rows{};
    QLabel* m_cyclesLabel = nullptr;
    QLineEdit* m_cycles = nullptr;
    QPushButton* m_go = nullptr;
    QLabel* m_frequencyLabel = nullptr;
    QLineEdit* m_frequency = nullptr;
    QLabel* m_repeatsLabel = nullptr;
    QLineEdit* m_repeats = nullptr;
    QPushButton* m_runSequence = nullptr;
    QScrollBar* m_scroll = nullptr;
};
