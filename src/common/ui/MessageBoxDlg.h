#pragma once
// The program's own message box: Yes, No and Cancel in a row (or a single OK), three one-line
// texts beside a question or exclamation icon, filled from the message catalog. Runs modally on
// the user-interface thread; code on other threads asks through IHost::Current().AskMessage.

#include "common/MessageCatalog.h"

#include <QDialog>

#include <array>
#include <optional>
#include <span>
#include <string>

class QLabel;
class QPushButton;

class CMessageBoxDlg : public QDialog {
    Q_OBJECT
public:
    // Template and control ids, carried as the "templateId" and "controlId" properties.
    static constexpr int kTemplateId = 248;
    static constexpr int kLineIds[3] = {1134, 1135, 1136};
    static constexpr int kIconId = 1137;
    // A text line holds at most this many characters; a longer one is cut and ends in an ellipsis.
    static constexpr int kMaxLineLength = 64;

    explicit CMessageBoxDlg(QWidget* parent = nullptr);

    // Prepares the message `code` of the catalog, with the flags word and the arguments of its
    // "%d" and "%s" places, translated by the program's table.
    void SetMessageByCode(MessageCode code, uint32_t flags, std::span<const MessageArg> args);
    // Prepares the range question for an item's name and description.
    void SetRangeQuestion(const std::optional<std::string>& name, const std::optional<std::string>& description);
    // Prepares a message that has no catalog code, as it is given.
    void SetContent(const MessageBoxContent& content) { m_content = content; }

    // Runs the box: kResultYes (Yes or OK), kResultNo, or kResultCancel (Cancel, Esc, close box).
    int DoModal();

    // Sets up the window from the prepared message; DoModal does this before the box shows.
    void OnInitDialog();

    QPushButton* Button(int id) const;
    QLabel* Line(int index) const { return m_lines[static_cast<size_t>(index)]; }
    QLabel* IconControl() const { return m_icon; }

public Q_SLOTS:
    void reject() override;

private:
    void OnYes();
    void OnNo();
    void SetUpButtons();
    void PlaceButtons();

    MessageBoxContent m_content;
    int m_result = kResultCancel;
    std::array<QLabel*, 3> m_lines{};
    QLabel* m_icon = nullptr;
    QPushButton* m_yes = nullptr;
    QPushButton* m_no = nullptr;
    QPushButton* m_cancel = nullptr;
};
