#pragma once
// The "Select Disturbance Record" dialog: the relay's record list, its last line on top numbered
// 01, one entry to be chosen. The entry's row is the record's position on the relay (0 the
// oldest), since the relay lists its records newest first. Runs modally on the user-interface
// thread.

#include <QDialog>

#include <string>
#include <string_view>
#include <vector>

class QListWidget;
class QPushButton;

class CSelectRecordDlg : public QDialog {
    Q_OBJECT
public:
    // Template and control ids, carried as the "templateId" and "controlId" properties.
    static constexpr int kTemplateId = 264;
    static constexpr int kListId = 1184;
    static constexpr int kOkId = 1;
    static constexpr int kCancelId = 2;
    // What is taken of the record list.
    static constexpr std::size_t kMaxLines = 48;
    static constexpr std::size_t kShortestLine = 23;
    static constexpr std::size_t kLongestLine = 256;

    explicit CSelectRecordDlg(QWidget* parent = nullptr);

    // Runs the dialog over the record list text: the chosen position, or -1 (Cancel, no line
    // taken, or nothing selected).
    int SelectRecord(std::u16string_view recordList);
    // The list's lines as the dialog takes them: at most 48, up to the first shorter than 23 or
    // longer than 256 characters.
    static std::vector<std::u16string> TakeLines(std::u16string_view recordList);

    // Fills the list: each taken line inserted on top as "%02d: " and the line, numbered lines
    // taken - index.
    void OnInitDialog();

    // Runs SelectRecord over the active window.
    static int Choose(std::u16string_view recordList);

    QListWidget* List() const { return m_list; }
    QPushButton* Button(int id) const;
    int Selection() const { return m_selection; }

public Q_SLOTS:
    void accept() override;

private:
    std::vector<std::u16string> m_lines;
    int m_selection = -1;
    QListWidget* m_list = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};
