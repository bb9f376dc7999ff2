/*
 * Lays out the address, Start, result and OK controls over a CTcpTester and mirrors the tester's
 * fields in them. Field changes come in through a callback to ShowField; the typed address goes
 * back only when OnStart hands it over. The test runs within the Start click, so OnStart and done
 * share m_closeResult: a close during the run is stored there and carried out once Start has
 * returned.
 */
#include "comm/ui/TcpTesterDlg.h"

#include "common/ui/FindControl.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace {

QLineEdit* ResultEdit(QWidget* parent, int id)
{
    auto* edit = new QLineEdit(parent);
    edit->setProperty("controlId", id);
    edit->setReadOnly(true);
    return edit;
}

} // namespace

CTcpTesterDlg::CTcpTesterDlg(CTcpTester& tester, QWidget* parent) : QDialog(parent), m_tester(tester)
{
    setProperty("templateId", kTemplateId);
    setWindowTitle(QString::fromLatin1(CTcpTester::kCaption));
    // The edits must exist before the first ShowField, which dereferences m_edits unchecked;
    // BuildControls therefore has to give each field below kFieldCount its edit.
    BuildControls();
    m_tester.SetFieldChanged([this](CTcpTester::Field field) { ShowField(field); });
    for (int field = 0; field < CTcpTester::kFieldCount; ++field)
        ShowField(static_cast<CTcpTester::Field>(field));
}

CTcpTesterDlg::~CTcpTesterDlg()
{
    // The callback captures this, and the tester is only referenced here, so it must not hold the
    // callback once the dialog is gone.
    m_tester.SetFieldChanged({});
}

void CTcpTesterDlg::BuildControls()
{
    auto* address = new QLineEdit(this);
    address->setProperty("controlId", kIdAddress);
    address->setMaxLength(CTcpTester::kLongestAddress);
    m_edits[CTcpTester::kAddress] = address;
    m_start = new QPushButton(QStringLiteral("Start"), this);
    m_start->setProperty("controlId", kIdStart);
    m_edits[CTcpTester::kTelnetResult] = ResultEdit(this, kIdTelnetResult);
    m_edits[CTcpTester::kModbusResult] = ResultEdit(this, kIdModbusResult);
    m_edits[CTcpTester::kCounterResult] = ResultEdit(this, kIdCounterResult);
    m_edits[CTcpTester::kDeviceInfo] = ResultEdit(this, kIdDeviceInfo);
    m_edits[CTcpTester::kDeviceResponse] = ResultEdit(this, kIdDeviceResponse);
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setProperty("controlId", kIdOk);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("IP address:"), this), 0, 0);
    grid->addWidget(address, 0, 1);
    grid->addWidget(m_start, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Telnet:"), this), 1, 0);
    grid->addWidget(m_edits[CTcpTester::kTelnetResult], 1, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("ModBusTCP:"), this), 2, 0);
    grid->addWidget(m_edits[CTcpTester::kModbusResult], 2, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("ModBus counters:"), this), 3, 0);
    grid->addWidget(m_edits[CTcpTester::kCounterResult], 3, 1, 1, 2);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(new QLabel(QStringLiteral("Device Info:"), this));
    layout->addWidget(m_edits[CTcpTester::kDeviceInfo]);
    layout->addWidget(new QLabel(QStringLiteral("Device response:"), this));
    layout->addWidget(m_edits[CTcpTester::kDeviceResponse]);
    layout->addLayout(buttons);
    setMinimumWidth(460);

    connect(m_start, &QPushButton::clicked, this, &CTcpTesterDlg::OnStart);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
}

void CTcpTesterDlg::ShowField(CTcpTester::Field field)
{
    QLineEdit* edit = m_edits[static_cast<size_t>(field)];
    const CTcpTester::FieldState& state = m_tester.State(field);
    // Setting an unchanged text would still move the cursor to the end and drop the edit's undo
    // history.
    if (edit->text() != state.text)
        edit->setText(state.text);
    edit->setEnabled(state.enabled);
}

QWidget* CTcpTesterDlg::Control(int id) const
{
    return FindControl(*this, id);
}

int CTcpTesterDlg::DoModal()
{
    OnInitDialog();
    return exec();
}

void CTcpTesterDlg::OnInitDialog()
{
    m_tester.Init();
}

// OK, the close box and Esc arrive here through accept and reject. During a run the base done is
// held back, since OnStart is still on the call stack; a second close replaces the stored result.
void CTcpTesterDlg::done(int result)
{
    if (!m_tester.IsRunning()) {
        QDialog::done(result);
        return;
    }
    m_closeResult = result;
    m_tester.Stop();
}

void CTcpTesterDlg::OnStart()
{
    if (m_tester.IsRunning())
        return;
    m_tester.SetAddress(m_edits[CTcpTester::kAddress]->text());
    m_tester.Start();
    // Taking the result also clears it, so it cannot close the dialog after a later run. OK
    // pressed during a run stores 1 (Accepted), and the dialog then ends here with 1.
    if (const std::optional<int> close = std::exchange(m_closeResult, std::nullopt))
        QDialog::done(*close);
}
