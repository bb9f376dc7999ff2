/*
 * Shows a prepared message in a box of fixed size and returns which button answered it. One of the
 * setters fills m_content, then DoModal applies it to the widgets, runs the event loop and returns
 * m_result, which the button slots set before they close the box. All three buttons exist from the
 * start; each message only enables, labels, moves or hides them.
 */
#include "common/ui/MessageBoxDlg.h"

#include "common/LanguageTable.h"
#include "common/QtText.h"

#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace {

constexpr int kWidth = 500;
constexpr int kHeight = 140;
constexpr int kButtonWidth = 100;
constexpr int kButtonHeight = 26;
constexpr int kButtonTop = 96;
// The three places of the button row, left to right.
constexpr int kButtonLeft[3] = {kWidth / 2 - kButtonWidth / 2 - 115, kWidth / 2 - kButtonWidth / 2,
                                kWidth / 2 - kButtonWidth / 2 + 115};
constexpr const char* kTemplateCaption = "MessageBox";

// The places start at x = 85, 200 and 315: the middle one at 250 - 50, the others 115 to either
// side, which leaves 15 pixels between buttons. `place` is not checked and must be 0 to 2.
QRect ButtonPlace(int place)
{
    return QRect(kButtonLeft[place], kButtonTop, kButtonWidth, kButtonHeight);
}

// A button that the layout takes out of the row keeps its place with no height.
void Shrink(QPushButton* button)
{
    button->setGeometry(button->x(), button->y(), button->width(), 0);
    button->hide();
}

// A line within the limit of the box; a longer one keeps its first characters and an ellipsis.
QString FitLine(const std::u16string& line)
{
    const QString text = Utf16ToQString(line);
    qsizetype cut = 0;
    int characters = 0;
    // Counts characters rather than UTF-16 units, so a surrogate pair counts once. With 64 plain
    // characters `cut` reaches the end and the text is returned whole; with 65 it stops at 64, and
    // 63 characters plus the ellipsis remain.
    while (cut < text.size() && characters < CMessageBoxDlg::kMaxLineLength) {
        cut += text[cut].isHighSurrogate() && cut + 1 < text.size() && text[cut + 1].isLowSurrogate() ? 2 : 1;
        ++characters;
    }
    if (cut == text.size())
        return text;
    // Back one character to make room for the ellipsis.
    qsizetype keep = cut - 1;
    // When the last counted character is a pair, one unit back lands on its low half; another step
    // drops the whole pair instead of leaving half of it.
    if (keep > 0 && text[keep].isLowSurrogate() && text[keep - 1].isHighSurrogate())
        --keep;
    return text.left(keep) + QChar(0x2026);
}

// The label of button `index` (0 Yes, 1 No, 2 Cancel): the table's, else the built-in one.
QString ButtonLabel(int index, const char* builtIn)
{
    const CLanguageTable* table = CLanguageTable::Current();
    // Without a table, or without an entry in it, the built-in label is used; an entry that is
    // present but empty counts as a label.
    const std::optional<std::string> text = table ? table->GetFixedText("MessageBox", index) : std::nullopt;
    return text ? Utf8ToQString(*text) : QString(builtIn);
}

} // namespace

CMessageBoxDlg::CMessageBoxDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint)
{
    setProperty("templateId", kTemplateId);
    setWindowTitle(kTemplateCaption);
    setModal(true);
    // Lets the box itself hold the keyboard focus, which OnInitDialog needs when the default
    // button cannot take it.
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(kWidth, kHeight);
    setFont(QFont("Arial"));

    m_icon = new QLabel(this);
    m_icon->setGeometry(20, 18, 32, 32);
    m_icon->setProperty("controlId", kIconId);
    for (size_t i = 0; i < m_lines.size(); ++i) {
        m_lines[i] = new QLabel(this);
        m_lines[i]->setGeometry(70, 14 + 22 * static_cast<int>(i), kWidth - 84, 20);
        // A label guesses its format by default, and an item name that looks like markup would be
        // rendered instead of shown.
        m_lines[i]->setTextFormat(Qt::PlainText);
        m_lines[i]->setProperty("controlId", kLineIds[i]);
    }

    m_yes = new QPushButton("Yes", this);
    m_no = new QPushButton("No", this);
    m_cancel = new QPushButton("Cancel", this);
    // The order gives each button its place, 0 to 2, from left to right.
    const std::array<QPushButton*, 3> row = {m_yes, m_no, m_cancel};
    const int ids[3] = {kButtonYes, kButtonNo, kButtonCancel};
    for (int i = 0; i < 3; ++i) {
        row[static_cast<size_t>(i)]->setGeometry(ButtonPlace(i));
        row[static_cast<size_t>(i)]->setProperty("controlId", ids[i]);
    }
    connect(m_yes, &QPushButton::clicked, this, &CMessageBoxDlg::OnYes);
    connect(m_no, &QPushButton::clicked, this, &CMessageBoxDlg::OnNo);
    connect(m_cancel, &QPushButton::clicked, this, &CMessageBoxDlg::reject);
}

void CMessageBoxDlg::SetMessageByCode(MessageCode code, uint32_t flags, std::span<const MessageArg> args)
{
    // Replaces the whole content, so the last message prepared before DoModal counts. The message
    // is translated with the table current now, the button labels with the one current in
    // OnInitDialog.
    m_content = MessageByCode(code, flags, args, CLanguageTable::Current());
}

void CMessageBoxDlg::SetRangeQuestion(const std::optional<std::string>& name, const std::optional<std::string>& description)
{
    m_content = RangeQuestion(name, description, CLanguageTable::Current());
}

int CMessageBoxDlg::DoModal()
{
    OnInitDialog();
    exec();
    // The return value of exec would not do: Yes and No both close through accept and would look
    // the same.
    return m_result;
}

void CMessageBoxDlg::OnInitDialog()
{
    for (size_t i = 0; i < m_lines.size(); ++i)
        m_lines[i]->setText(FitLine(m_content.lines[i]));
    // Without a caption the title stays as it is, in a new box the one from the constructor.
    if (m_content.caption)
        setWindowTitle(Utf8ToQString(*m_content.caption));
    switch (m_content.icon) {
    case kIconQuestion: m_icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32)); break;
    case kIconExclamation: m_icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32)); break;
    default: m_icon->clear(); break;
    }
    // Both steps come before the choice of the default button, which depends on what they enable
    // and hide. The test there is isHidden, not isVisible, because no child is visible until the
    // box itself is shown.
    SetUpButtons();
    PlaceButtons();

    QPushButton* defaultButton = Button(m_content.defaultButton);
    for (QPushButton* b : {m_yes, m_no, m_cancel})
        b->setDefault(b == defaultButton);
    // A default button that is switched off cannot take the focus; the box keeps it then, so that
    // Enter presses nothing rather than whichever button would come first.
    if (defaultButton != nullptr && defaultButton->isEnabled() && !defaultButton->isHidden())
        defaultButton->setFocus();
    else
        setFocus();
}

void CMessageBoxDlg::SetUpButtons()
{
    // Yes doubles as the OK button, so OK mode enables it even when the message does not ask for
    // Yes.
    m_yes->setEnabled(m_content.okMode || m_content.yes);
    m_no->setEnabled(m_content.no);
    m_cancel->setEnabled(m_content.cancel);
    // The table has no label for OK.
    m_yes->setText(m_content.okMode ? QString("OK") : ButtonLabel(0, "Yes"));
    m_no->setText(ButtonLabel(1, "No"));
    m_cancel->setText(ButtonLabel(2, "Cancel"));
}

// Starts from the full row, since an earlier message may have moved or shrunk buttons. OK alone
// goes to the middle, x = 200; Yes with No takes the outer places, 85 and 315, and so does Yes
// with Cancel. Other combinations keep the full row, with the buttons not offered disabled.
void CMessageBoxDlg::PlaceButtons()
{
    m_yes->setGeometry(ButtonPlace(0));
    m_no->setGeometry(ButtonPlace(1));
    m_cancel->setGeometry(ButtonPlace(2));
    for (QPushButton* b : {m_yes, m_no, m_cancel})
        b->show();
    if (m_content.okMode && !m_content.no && !m_content.cancel) {
        m_yes->setGeometry(ButtonPlace(1));
        Shrink(m_no);
        Shrink(m_cancel);
    } else if (m_content.no && !m_content.cancel) {
        m_no->setGeometry(ButtonPlace(2));
        Shrink(m_cancel);
    } else if (!m_content.no && m_content.cancel) {
        Shrink(m_no);
    }
}

// An unknown id gives null, which OnInitDialog treats as no default button.
QPushButton* CMessageBoxDlg::Button(int id) const
{
    switch (id) {
    case kButtonYes: return m_yes;
    case kButtonNo: return m_no;
    case kButtonCancel: return m_cancel;
    default: return nullptr;
    }
}

void CMessageBoxDlg::OnYes()
{
    m_result = kResultYes;
    accept();
}

void CMessageBoxDlg::OnNo()
{
    m_result = kResultNo;
    accept();
}

void CMessageBoxDlg::reject()
{
    // Cancel, Esc and the close box all end here.
    m_result = kResultCancel;
    QDialog::reject();
}
