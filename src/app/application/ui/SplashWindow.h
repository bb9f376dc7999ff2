#pragma once
// The splash window shown while the main frame starts: "logo1.bmp" above "logo2.bmp" (or a
// built-in picture when neither file loads) on white, in a borderless window centred on the
// screen. It closes after 2500 ms, or at the first mouse button or key pressed in any window of
// the program; that press still reaches the main window. At most one exists.

#include "app/application/SplashLayout.h"

#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <optional>

class CSplashWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kShowMs = 2500;

    static void EnableSplash(bool enable);
    static bool IsEnabled();
    // Shows the splash over `parent` (the main frame) when enabled and none is shown yet.
    static void ShowSplash(QWidget* parent);
    static CSplashWindow* Instance();
    // The program's event filter while a splash is shown: a press closes it. True when the
    // event must go no further (it was meant for the splash and went to the main window).
    static bool PreTranslateAppMessage(QObject* watched, QEvent* event);

    // The picture shown when neither logo file loads.
    static QImage BuiltInBitmap();

    ~CSplashWindow() override;
    const SplashLayout& Layout() const { return m_layout; }
    const QImage& TopBitmap() const { return m_top; }
    const QImage& BottomBitmap() const { return m_bottom; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    explicit CSplashWindow(QWidget* parent);
    bool LoadBitmaps();
    void HideSplash();

    QImage m_top;
    QImage m_bottom;
    SplashLayout m_layout;
    QTimer m_timer;

    static QPointer<CSplashWindow> s_instance;
    static bool s_enabled;
};
