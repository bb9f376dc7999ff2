#include "comm/ui/SelectDeviceDlg.h"

#include "comm/ComPort.h"
#include "comm/CommSettings.h"
#include "common/QtText.h"
#include "platform/Pump.h"

#include <QFont>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

namespace {

constexpr int kWidth = 420;
constexpr int kHeight = 260;
constexpr int kMargin = 12;
constexpr int kListTop = 92;
constexpr int kListTopAfterSearch = 13;
constexpr int kButtonWidth = 90;
constexpr int kButtonHeight = 26;
constexpr int kButtonTop = kHeight - kButtonHeight - kMargin;
constexpr int kListBottom = kButtonTop - 10;

constexpr int kTextBarMax = 7;
constexpr int kTextBarDone = 3;
constexpr int kSpaBarMax = 100;
constexpr int32_t kFirstSpaRate = 9600;
constexpr int32_t kLastSpaRate = 19200;
constexpr size_t kProbeLineSize = 255;     // reply lines of at most 254 bytes
// Empty lines and echoes of the probe read before the answer; a reply opens with a line feed.
constexpr int kMostSkippedProbeLines = 8;
constexpr qsizetype kShortestChoice = 7;

QString ComName(int number)
{
    return QStringLiteral("COM%1").arg(number);
}

std::u16string Utf16Of(const QString& text)
{
    return QStringToUtf16(text);
}

} // namespace

CSelectDeviceDlg::CSelectDeviceDlg(QWidget* parent) : QDialog(parent)
{
    setProperty("templateId", kTemplateId);
    setWindowTitle(QStringLiteral("Select Device"));
    setFont(QFont("MS Sans Serif"));
    setFixedSize(kWidth, kHeight);

    m_portLabel = new QLabel(QStringLiteral("COM"), this);
    m_portLabel->setGeometry(kMargin, kMargin, kWidth - 2 * kMargin, 20);
    m_portLabel->setProperty("controlId", kPortLabelId);
    m_message = new QLabel(QStringLiteral("Searching devices. Please wait ..."), this);
    m_message->setGeometry(kMargin, kMargin + 24, kWidth - 2 * kMargin, 20);
    m_message->setProperty("controlId", kMessageId);
    m_progress = new QProgressBar(this);
    m_progress->setGeometry(kMargin, kMargin + 50, kWidth - 2 * kMargin, 18);
    m_progress->setTextVisible(false);
    m_progress->setProperty("controlId", kProgressId);
    m_list = new QListWidget(this);
    m_list->setGeometry(kMargin, kListTop, kWidth - 2 * kMargin, kListBottom - kListTop);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEnabled(false);
    m_list->setProperty("controlId", kListId);

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setGeometry(kWidth / 2 - kButtonWidth - 10, kButtonTop, kButtonWidth, kButtonHeight);
    m_ok->setProperty("controlId", 1);
    m_ok->setEnabled(false);
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setGeometry(kWidth / 2 + 10, kButtonTop, kButtonWidth, kButtonHeight);
    m_cancel->setProperty("controlId", 2);
    m_cancel->setEnabled(false);

    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &CSelectDeviceDlg::OnTimer);
    connect(m_ok, &QPushButton::clicked, this, &CSelectDeviceDlg::OnOK);
    connect(m_cancel, &QPushButton::clicked, this, &CSelectDeviceDlg::reject);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &CSelectDeviceDlg::OnDblClkList);
}

CSelectDeviceDlg::~CSelectDeviceDlg() = default;

void CSelectDeviceDlg::SetPorts(CComPort* networkPort, CComPort* serialPort)
{
    m_networkPort = networkPort;
    m_serialPort = serialPort;
}

int CSelectDeviceDlg::DoModal()
{
    OnInitDialog();
    return exec();
}

void CSelectDeviceDlg::OnInitDialog()
{
    // The window shows before the search takes the thread.
    m_timer->start(kStartDelayMs);
}

void CSelectDeviceDlg::OnTimer()
{
    m_timer->stop();
    Search();
}

QWidget* CSelectDeviceDlg::Control(int id) const
{
    switch (id) {
    case 1: return m_ok;
    case 2: return m_cancel;
    case kListId: return m_list;
    case kProgressId: return m_progress;
    case kPortLabelId: return m_portLabel;
    case kMessageId: return m_message;
    default: return nullptr;
    }
}

void CSelectDeviceDlg::reject()
{
    // The close box and Esc during the search stop it; the dialog ends once the port is free.
    if (m_searching) {
        m_stopRequested = true;
        if (m_serialPort != nullptr)
            m_serialPort->Abort();
        return;
    }
    QDialog::reject();
}

void CSelectDeviceDlg::Search()
{
    if (m_networkPort == nullptr || m_serialPort == nullptr || m_list == nullptr || m_progress == nullptr)
        return;
    m_searching = true;
    m_stopRequested = false;
    if (m_settings != nullptr) {
        const CCommSettings::Values& v = m_settings->Settings();
        m_serialPort->SetModem(v.enableModem != 0, QStringToUtf8(v.modemInit), QStringToUtf8(v.callCmd),
                               QStringToUtf8(v.phoneNum));
    }
    const bool spaBus = m_settings != nullptr && m_settings->Settings().spaBusMode != 0;
    for (int number = 1; number <= kLastComNumber && !StopRequested(); ++number) {
        const QString name = ComName(number);
        m_portLabel->setText(spaBus ? name + "/SPA" : name);
        platform::PumpOneMessage();
        if (spaBus)
            ScanSpaBus(name, kFirstSpaAddress, kLastSpaAddress);
        else
            ScanBaudRates(name, number <= 2 ? kFirstPortsMaxRate : 0);
    }
    // A search abandoned on foreign traffic leaves its port open; the document's port is not kept.
    if (m_serialPort->IsOpen())
        m_serialPort->Close();
    m_searching = false;
    FinishSearch();
    if (m_stopRequested)
        QDialog::reject();
}

void CSelectDeviceDlg::FinishSearch()
{
    m_portLabel->hide();
    m_progress->hide();
    m_message->hide();
    m_ok->setEnabled(true);
    m_cancel->setEnabled(true);
    const QRect place = m_list->geometry();
    m_list->setGeometry(place.x(), kListTopAfterSearch, place.width(), place.bottom() + 1 - kListTopAfterSearch);
    m_list->setEnabled(true);
}

void CSelectDeviceDlg::StepBar()
{
    // Past its end the bar starts again, as a stepped progress bar does.
    const int next = m_progress->value() + 1;
    m_progress->setValue(next > m_progress->maximum() ? m_progress->minimum() : next);
}

void CSelectDeviceDlg::AddLine(const QString& line, bool select)
{
    m_list->addItem(line);
    if (select)
        m_list->setCurrentRow(m_list->count() - 1);
}

void CSelectDeviceDlg::TakeConfiguredTimeouts()
{
    if (m_settings == nullptr)
        return;
    CComPort::PortSettings& s = m_serialPort->Settings();
    s.messageTimeoutMs = m_settings->GetMessageTimeout();
    s.silenceTimeoutMs = m_settings->GetSilenceTimeout();
    s.responseTimeoutMs = m_settings->GetResponseTimeout();
}

bool CSelectDeviceDlg::ReadIdentityItem(const char* name, QString& value)
{
    std::u16string reply;
    const int result = m_serialPort->Command(std::string("g ") + name, &reply, kStandardPrompt, false, nullptr);
    value = Utf16ToQString(reply);
    return result == kTransactDone || result == kTransactRetried;
}

int32_t CSelectDeviceDlg::ScanBaudRates(const QString& portName, int32_t maximumRate)
{
    if (m_serialPort == nullptr)
        return 0;
    CComPort& port = *m_serialPort;
    m_progress->setRange(0, kTextBarMax);
    m_progress->setValue(0);
    for (const int32_t rate : kBitRates) {
        if (StopRequested())
            break;
        if (maximumRate > 0 && rate > maximumRate)
            continue;
        StepBar();
        TakeConfiguredTimeouts();
        port.SetSpaBusMode(false);
        if (!port.Open(Utf16Of(portName), rate))
            break;
        port.Purge();
        if (!port.CheckAlive(false, nullptr)) {
            port.Purge();
            if (StopRequested() || !port.CheckAlive(false, nullptr)) {
                port.Close();
                continue;
            }
        }
        QString type, serial, mainLocation, subLocation;
        if (!ReadIdentityItem("DeviceType", type) || !ReadIdentityItem("SerNo", serial) ||
            !ReadIdentityItem("MainLocation", mainLocation) || !ReadIdentityItem("SubLocation", subLocation) ||
            StopRequested()) {
            port.Close();
            continue;
        }
        const bool current =
            m_settings != nullptr && m_settings->Settings().spaBusMode == 0 && m_settings->GetPortName() == portName;
        AddLine(QStringLiteral("%1 %2 %3 (%4) %5 %6")
                    .arg(portName, QString::number(rate), type, serial, mainLocation, subLocation),
                current);
        port.Close();
        m_progress->setValue(kTextBarDone);
        return rate;
    }
    if (port.IsOpen())
        port.Close();
    m_progress->setValue(kTextBarDone);
    return 0;
}

CSelectDeviceDlg::Probe CSelectDeviceDlg::ProbeSpaAddress(int address)
{
    CComPort& port = *m_serialPort;
    port.SetSpaBusMode(address, kSpaProbeTimeoutMs);
    port.Purge();
    char probe[32];
    std::snprintf(probe, sizeof probe, ">%dRF:XX", address);
    port.WriteCommand(probe);

    char line[kProbeLineSize];
    int length = -1;
    for (int skipped = 0; skipped <= kMostSkippedProbeLines; ++skipped) {
        length = port.ReadLineRaw(line, sizeof line, nullptr);
        if (StopRequested())
            return Probe::Silent;
        const bool echo = length > 5 && line[0] == '>';
        if (length < 0 || (length > 0 && !echo))
            break;
        length = -1;
    }
    if (!port.IsOpen())
        return Probe::Foreign;   // nothing more to learn on this port
    if (length < 0) {
        std::string received;
        port.GetLastReceivedBytes(received);
        return !received.empty() && received[0] != '\r' ? Probe::Foreign : Probe::Silent;
    }
    const auto size = static_cast<size_t>(length);
    if (size <= 4 || line[size - 3] != ':')
        return Probe::Foreign;
    return size <= 5 ? Probe::Silent : Probe::Relay;
}

bool CSelectDeviceDlg::ReadSpaIdentity(QString& deviceType, QString& serial, QString& mainLocation, QString& subLocation)
{
    CComPort& port = *m_serialPort;
    port.Settings().responseTimeoutMs = kSpaItemReplyTimeoutMs;
    port.SetSpaBusMode(port.SpaAddress(), kSpaProbeTimeoutMs);
    // A relay before this one that failed a read must not leave the port refusing every command.
    port.ResetErrorFlags();
    const auto read = [&](const char* name, QString& value) {
        port.Purge();
        return ReadIdentityItem(name, value);
    };
    port.Purge();
    if (!read("DeviceType", deviceType) || !read("SerNo", serial))
        return false;
    // A relay that gives type and serial number is listed even when its locations cannot be read.
    if (!read("MainLocation", mainLocation))
        mainLocation.clear();
    if (!read("SubLocation", subLocation))
        subLocation.clear();
    return true;
}

int32_t CSelectDeviceDlg::ScanSpaBus(const QString& portName, int firstAddress, int lastAddress)
{
    if (m_serialPort == nullptr)
        return 0;
    CComPort& port = *m_serialPort;
    m_progress->setRange(0, kSpaBarMax);
    for (int32_t rate = kFirstSpaRate; rate <= kLastSpaRate; rate *= 2) {
        port.SetSpaBusMode(1, kSpaProbeTimeoutMs);
        if (!port.Open(Utf16Of(portName), rate)) {
            m_progress->setValue(kSpaBarMax);
            return 0;
        }
        m_progress->setValue(0);
        int found = 0;
        // Every address is probed: relays are numbered freely over the whole range, so no run of
        // silent addresses says that none follows.
        for (int address = firstAddress; address <= lastAddress && !StopRequested(); ++address) {
            StepBar();
            const Probe probe = ProbeSpaAddress(address);
            if (StopRequested())
                break;
            if (probe == Probe::Foreign)
                return 0;   // another protocol on this line: the port is left as it is
            if (probe == Probe::Silent)
                continue;
            QString type, serial, mainLocation, subLocation;
            if (!ReadSpaIdentity(type, serial, mainLocation, subLocation) || StopRequested())
                continue;
            const bool current = m_settings != nullptr && m_settings->Settings().spaBusMode != 0 &&
                                 m_settings->GetPortName() == portName &&
                                 m_settings->GetSpaAddress().trimmed().toInt() == address;
            AddLine(QStringLiteral("%1 %2 SPA=%3 %4 (%5) %6 %7")
                        .arg(portName, QString::number(rate), QString::number(address), type, serial, mainLocation,
                             subLocation),
                    current);
            ++found;
            m_progress->setValue(0);
        }
        port.Close();
        if (StopRequested())
            return 0;
        if (found > 0) {
            m_progress->setValue(kSpaBarMax);
            return rate;
        }
    }
    m_progress->setValue(kSpaBarMax);
    return 0;
}

void CSelectDeviceDlg::OnOK()
{
    const QListWidgetItem* item = m_list->currentItem();
    if (item != nullptr && item->isSelected() && m_settings != nullptr) {
        const QString line = item->text();
        if (line.size() >= kShortestChoice && line.startsWith(QStringLiteral("COM"))) {
            const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
            if (words.size() >= 2) {
                int address = 0;
                if (words.size() >= 3 && words[2].startsWith(QStringLiteral("SPA=")))
                    address = words[2].mid(4).toInt();
                m_settings->SetPortName(words[0]);
                m_settings->SetSpeed(words[1]);
                m_settings->SetSpaAddress(address);
            }
        }
    }
    accept();
}

void CSelectDeviceDlg::OnDblClkList()
{
    OnOK();
}
