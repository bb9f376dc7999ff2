/*
 * Shows a modal box with pictures, a read-only notice, the version and an OK button. The
 * constructor creates the controls with the built-in notice and a provisional caption;
 * OnInitDialog then loads the data files and replaces what it can. DoModal runs that step before
 * exec, so calling exec alone would leave out the pictures, the text file and the real caption.
 * Each control carries its number in the "controlId" property.
 */
#include "app/help/ui/AboutDlg.h"

#include "common/ui/FindControl.h"
#include "platform/ProgramFiles.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace {

enum ControlId : int {
    kIdOk = 1,
    kIdNotice = 1000,
    kIdVersion = 1033,
    kIdLogo1 = 1150,
    kIdLogo2 = 1152,
    kIdVersionLabel = 1153,
};

// A missing file and an undecodable picture both give none, so the caller has one case to handle.
std::optional<QPixmap> LoadPicture(const char* name)
{
    const std::optional<QString> path = platform::CProgramFiles::FindData(QString::fromLatin1(name));
    QPixmap picture;
    if (!path || !picture.load(*path, "BMP"))
        return std::nullopt;
    return picture;
}

// 1 to 510 bytes of the About text file, as UTF-8.
std::optional<QString> NoticeText()
{
    const std::optional<QString> path = platform::CProgramFiles::FindData(CAboutDlg::kNoticeFile);
    if (!path)
        return std::nullopt;
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // A longer file is cut at the limit, not refused. An empty file or a failed read gives no
    // bytes, and the built-in notice stays.
    const QByteArray bytes = file.read(CAboutDlg::kMaxNoticeBytes);
    if (bytes.isEmpty())
        return std::nullopt;
    return QString::fromUtf8(bytes);
}

// The edit no narrower than its whole text: a read-only field cannot be scrolled by the user.
void FitToText(QLineEdit& edit)
{
    constexpr int kInnerMargin = 2;  // the edit's own margin each side of the text
    QStyleOptionFrame option;
    option.initFrom(&edit);
    const QMargins text = edit.textMargins();
    const QMargins contents = edit.contentsMargins();
    // This is the width inside the frame: a text 60 pixels wide without margins needs 60 + 4 + 1 =
    // 65.
    const int inner = edit.fontMetrics().horizontalAdvance(edit.text()) + 2 * kInnerMargin + text.left() +
                      text.right() + contents.left() + contents.right() + 1;
    // The style adds its own frame and padding to the inner size, so the result follows the style
    // in use.
    const QSize needed = edit.style()->sizeFromContents(QStyle::CT_LineEdit, &option,
                                                        QSize(inner, edit.sizeHint().height()), &edit);
    edit.setMinimumWidth(std::max(needed.width(), edit.sizeHint().width()));
}

} // namespace

QString CAboutDlg::BuiltInNotice()
{
    return QStringLiteral("Configuration tool for protection relays.\n"
                          "Settings written to a relay take effect at once: check them before writing, "
                          "and keep a saved copy of every relay's settings.");
}

CAboutDlg::CAboutDlg(const QString& programName, const QString& versionText, QWidget* parent)
    : QDialog(parent), m_programName(programName)
{
    setProperty("templateId", kTemplateId);
    setWindowTitle(QStringLiteral("About ZOLTCFG"));
    m_logo1 = new QLabel(this);
    m_logo1->setProperty("controlId", kIdLogo1);
    m_logo1->setAlignment(Qt::AlignHCenter);
    m_logo2 = new QLabel(this);
    m_logo2->setProperty("controlId", kIdLogo2);
    m_notice = new QPlainTextEdit(BuiltInNotice(), this);
    m_notice->setProperty("controlId", kIdNotice);
    m_notice->setReadOnly(true);
    auto* versionLabel = new QLabel(QStringLiteral("Version:"), this);
    versionLabel->setProperty("controlId", kIdVersionLabel);
    m_version = new QLineEdit(this);
    m_version->setProperty("controlId", kIdVersion);
    m_version->setReadOnly(true);
    m_version->setText(versionText);
    // FitToText measures the text the edit holds, so it has to come after setText.
    FitToText(*m_version);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setProperty("controlId", kIdOk);
    ok->setDefault(true);
    // Accepting the dialog ends the exec call in DoModal.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* version = new QHBoxLayout;
    version->addWidget(versionLabel);
    version->addWidget(m_version);
    version->addStretch();
    version->addWidget(ok);
    auto* top = new QVBoxLayout(this);
    top->addWidget(m_logo1);
    top->addWidget(m_logo2);
    top->addWidget(m_notice);
    top->addLayout(version);
}

QWidget* CAboutDlg::Control(int id) const
{
    return FindControl(*this, id);
}

// The data files are read again at every opening, so changed pictures or text show up without a
// restart.
int CAboutDlg::DoModal()
{
    OnInitDialog();
    return exec();
}

void CAboutDlg::OnInitDialog()
{
    setWindowTitle(m_programName);
    const std::optional<QPixmap> logo1 = LoadPicture("logo1.bmp");
    if (logo1)
        m_logo1->setPixmap(*logo1);
    // A hidden label takes no room in the layout, so a missing picture leaves no gap.
    m_logo1->setVisible(logo1.has_value());
    const std::optional<QPixmap> logo2 = LoadPicture("logo2.bmp");
    if (logo2) {
        // The picture is scaled to the notice's preferred width and keeps its proportions. The
        // lower bound of 1 matters because scaledToWidth returns a null pixmap for zero or less.
        const int width = std::max(m_notice->sizeHint().width(), 1);
        m_logo2->setPixmap(logo2->scaledToWidth(width, Qt::SmoothTransformation));
    }
    // The second label is hidden only when the first picture loaded and the second did not; with
    // neither, it stays as an empty label.
    m_logo2->setVisible(logo2.has_value() || !logo1.has_value());
    if (const std::optional<QString> notice = NoticeText())
        m_notice->setPlainText(*notice);
    // Comes last, since the pictures, their visibility and the notice are settled only now.
    adjustSize();
}
