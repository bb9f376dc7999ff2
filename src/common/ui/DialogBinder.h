#pragma once
// Binds the widgets of a dialog window to its headless dialog object: every child whose
// "controlId" property names a control of the object shows that control's state (text, enabled,
// shown, checked, read-only and masked edits, list entries and selection, progress), and the
// user's clicks, typing and choices go to the object as its User... acts. The window follows the
// object's caption, focus, wait cursor and moves. A text the object set is shown once; after that
// the widget keeps what it shows (a translated caption) until the object sets a new one.

#include "common/DialogModel.h"

#include <QObject>
#include <QRect>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>

class QListWidget;
class QWidget;

class CDialogBinder : public QObject {
    Q_OBJECT
public:
    CDialogBinder(CDialogModel& model, QWidget& window);
    ~CDialogBinder() override;
    CDialogBinder(const CDialogBinder&) = delete;
    CDialogBinder& operator=(const CDialogBinder&) = delete;

    // Connects the window's controls; from now on every change of the object is shown.
    void Bind();
    // Shows the object's state now.
    void Refresh();
    // Called once the object has ended, with its result.
    void SetEndedHandler(std::function<void(int)> ended) { m_ended = std::move(ended); }

    QWidget* Widget(int id) const;

    // The window's frame as a rectangle of the object, and back.
    static DialogRect ToDialogRect(const QRect& rect);
    static QRect ToQRect(const DialogRect& rect);

private:
    void Connect(int id, QWidget* widget);
    void Show(int id, const DialogControl& control, QWidget* widget);
    void ConnectListBox(int id, QListWidget* box);
    void ShowListBox(const DialogControl& control, QListWidget& box);
    void ShowWindowState();
    // Before an act of the user: where the window is now.
    void NoteWindowRect();
    void OnChanged();

    CDialogModel& m_model;
    QWidget& m_window;
    std::map<int, QWidget*> m_widgets;
    std::map<int, uint32_t> m_shownTexts;   // the text revision each widget shows
    std::optional<uint32_t> m_shownCaption;
    uint32_t m_shownPlacement = 0;
    int m_shownFocus = 0;
    bool m_waitCursor = false;
    bool m_refreshing = false;
    bool m_endReported = false;
    std::function<void(int)> m_ended;
};
