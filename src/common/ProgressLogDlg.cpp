/*
 * Drives a progress window by changing a shared state rather than the window itself. Create hands
 * that state to the host; later changes to the display are made inside With, followed by Notify,
 * and are dropped while IsCreated is false. The language, the error count and the collected errors
 * are kept regardless. Log text goes through AddLine or AddLineW to AddLines, which numbers and
 * stamps it. Errors from AddError are gathered apart in m_errors and reach the log when
 * EnableClose(true) writes the summary.
 */
#include "common/ProgressLogDlg.h"

#include "common/Host.h"
#include "common/LanguageTable.h"
#include "common/QtText.h"
#include "common/Utf8.h"

#include <QCoreApplication>
#include <QDate>
#include <QTime>

#include <algorithm>
#include <cstdio>

namespace {

using Data = CProgressLogState::Data;

// Counted in UTF-16 units for one line; the two limits below count UTF-8 bytes of a whole text.
constexpr size_t kLongestLogLine = 1000;
constexpr size_t kLongestAddLine = 2047;
constexpr size_t kLongestError = 1023;

struct OperationTitle {
    const char* english;
    const char* finnish;  // null: the English text in both languages
};

// Indexed by operation code; 0 is unused.
const OperationTitle kTitles[ProgressOperation::kLast + 1] = {
    {"", nullptr},
    {"Reading menu structure", "Luetaan päämenua"},
    {"Reading data", "Luetaan asetuksia"},
    {"Writing changed settings to device", "Kirjoitetaan muuttuneet asetukset"},
    {"Writing all settings to device", "Päivitetään kaikki laitteen asetukset"},
    {"Running diagnostics", "Tutkitaan laitetta"},
    {"Running Script File", "Suoritetaan ZOLT-skriptiä"},
    {"Comparing all settings", "Vertaillaan asetuksia"},
    {"Refreshing view from device", "Luetaan aktiivinen näyttö"},
    {"Booting device", "Uudelleen kaynnistys"},
    {"Waiting device to be ready", "Odotetaan, kunnes laite on valmis"},
    {"Bad connection, retrying", nullptr},
    {"Generating Script File", "Luodaan asetuksista ZOLT-skripti"},
    {"Waiting permission to boot device", "Odotetaan lupaa käynnistää laite uudelleen"},
    {"Reading new events from device", "Luetaan uudet tapahtumat"},
    {"Please wait...", "Odota hetki..."},
    {"Reading file", "Luetaan tiedostoa"},
    {"Reading record", "Luetaan häiriötallennetta"},
    {"Reading record file", "Luetaan tallenne tiedostoa"},
    {"Connecting to device", "Muodostetaan yhteys"},
    {"Saving file", "Tallennetaan tiedostoa"},
    {"Saving record", "Tallennetaan tiedostoa"},
    {"Updating firmware", "Päivitetään laitteen ohjelmistoa"},
    {"Restoring database", "Palautetaan laitteen tietokantaa"},
    {"Backing-up database", "Tallennetaan laitteen tietokantaa"},
    {"Transmitting language packet", "Lähetetään kielipakettia"},
    {"Transmitting boot code", "Päivitetään puuttikoodia"},
    {"Reading DB texts", "Luetaan tietokannan tekstejä"},
    {"Writing current view to device", "Kirjoitetaan aktiivinen näyttö"},
    {"Updating defaults", nullptr},
    {"Detecting external IO modules", "Tunnistetaan IO moduleita"},
    {"Reading ICD file from device", "Luetaan ICD tiedostoa"},
    {"Reading EDS file from device", "Luetaan EDS tiedostoa"},
    {"Reading EXTREF configuration from device", "Luetaan EXTREF konfiguraatiota"},
    {"Sending EXTREF configuration to device", "Kirjoitetaan EXTREF konfiguraatiota"},
    {"Sending dynamic datasets configuration to device", "Kirjoitetaan ?????????? konfiguraatiota"},
    {"Dumping FLASH memory", "Luetaan FLASH muistia"},
    {"Erasing FLASH memory", "Erasoidaan FLASH muistia"},
    {"Transmitting font", "Lähetetään fonttia"},
    {"Removing language and font files", "Poistetaan kieli- ja fonttitiedostoja"},
    {"Transmitting file", "Lähetetään tiedostoa"},
    {"Receiving file(s)", "Luetaan tiedostot"},
    {"Sending record data to device", "Tallenteen suoritus"},
    {"Reading FLASH memory information", "Luetaan tietoa FLASH muistista"},
    {"Editing boot header", "Muutetaan laitteen tietoja"},
    {"Update-safe", nullptr},
};

const char* const kBootSubTitle[2] = {"This can take about 0...5 minutes", "Tämä voi kestää 0...5 minuuttia"};
const char* const kButtonsEnglish[3] = {"Stop operation", "Save Log", "Close Window"};
const char* const kButtonsFinnish[3] = {"Keskeytä", "Tallenna loki", "Sulje ikkuna"};

// The text of a log entry behind its "nnn. hh:mm:ss - " head (the whole entry when it has none).
QString EntryText(const QString& entry)
{
    // The first " - " is the one behind the time, so the text may hold others: "007. 10:15:30 -
    // Read - ok" gives "Read - ok". The date heading has none and comes back whole.
    const qsizetype dash = entry.indexOf(" - ");
    return dash < 0 ? entry : entry.mid(dash + 3);
}

bool CaptionIsProgramTitle(int code)
{
    // The kTitles rows for reading and saving files and records; other operations get the serial
    // communication caption in SetOperation.
    return code == 16 || code == 17 || code == 18 || code == 20 || code == 21;
}

int Clamp(int v, int lo, int hi)
{
    // A reversed range gives lo, where std::clamp would be undefined; SetBarRange does not order
    // its ends.
    return std::max(lo, std::min(v, hi));
}

// Ranges are two unsigned 16-bit values, 0 to 65535, as the platform's bar takes them.
void SetBarRange(CProgressLogState::Bar& bar, int low, int high)
{
    bar.low = static_cast<uint16_t>(low);
    bar.high = static_cast<uint16_t>(high);
    bar.pos = Clamp(bar.pos, bar.low, bar.high);
}

// Past the end a bar starts over from its beginning, as the platform's bar does.
void StepBar(CProgressLogState::Bar& bar)
{
    bar.pos += bar.step;
    // With range 0 to 10 and step 3, position 9 goes to 12 and so back to 0, while landing on 10
    // exactly stays. The clamp below catches a negative step that falls under the low end.
    if (bar.pos > bar.high)
        bar.pos = bar.low;
    bar.pos = Clamp(bar.pos, bar.low, bar.high);
}

} // namespace

CProgressLogDlg::CProgressLogDlg() : m_state(std::make_shared<CProgressLogState>()) {}

CProgressLogDlg::~CProgressLogDlg()
{
    DestroyWindow();
}

int CProgressLogDlg::Create()
{
    // The state is reset before the window is shown, so it opens with its buttons off. The log
    // entries are not removed here; only their numbering restarts.
    m_state->With([](Data& d) {
        d.lineCount = 0;
        std::fill(std::begin(d.window.buttonEnabled), std::end(d.window.buttonEnabled), false);
    });
    m_state->cancelled.store(false);
    if (!m_state->created.exchange(true))
        IHost::Current().ShowProgressWindow(m_state);
    m_state->Notify();
    return 1;
}

void CProgressLogDlg::DestroyWindow()
{
    // The exchange lets one call close the window, so DestroyWindow followed by the destructor
    // closes it once.
    if (m_state->created.exchange(false))
        IHost::Current().CloseProgressWindow(m_state);
}

void CProgressLogDlg::SetLanguage(int language)
{
    m_state->With([language](Data& d) { d.language = language; });
}

int CProgressLogDlg::GetLanguage() const
{
    return m_state->With([](const Data& d) { return d.language; });
}

QString CProgressLogDlg::BuiltInTitle(int code, int language)
{
    if (code < 1 || code > ProgressOperation::kLast)
        return {};
    const OperationTitle& t = kTitles[code];
    return QString::fromUtf8(language == 1 && t.finnish != nullptr ? t.finnish : t.english);
}

// Runs `change` on the window data inside With and notifies afterwards. Without a window the
// change is dropped, not kept for a later Create.
template <class F>
void CProgressLogDlg::UpdateWindow(F&& change)
{
    if (!IsCreated())
        return;
    m_state->With([&](Data& d) { change(d.window); });
    m_state->Notify();
}

void CProgressLogDlg::SetOperation(int code, std::string_view text)
{
    if (!IsCreated())
        return;
    const CLanguageTable* table = CLanguageTable::Current();
    const auto programTitle = table ? table->GetProgramTitle() : std::nullopt;
    const auto comCaption = table ? table->GetComCaption() : std::nullopt;
    const auto tableTitle = table ? table->GetOperationText(code, 0) : std::nullopt;
    const auto tableSubTitle = table ? table->GetOperationText(code, 1) : std::nullopt;
    // Read here because GetLanguage calls With itself, and the change below already runs inside
    // With.
    const int language = GetLanguage();
    const bool finnish = language == 1;

    UpdateWindow([&](CProgressLogState::Window& w) {
        // Cleared so that nothing is left from the operation before when neither the table nor the
        // built-in titles have a text.
        w.title.clear();
        w.subTitle.clear();
        for (int i = 0; i < 3; ++i)
            w.buttonTexts[i] = QString::fromUtf8(finnish ? kButtonsFinnish[i] : kButtonsEnglish[i]);

        // File and record operations carry the program's title, the others the table's caption if
        // it is not empty, else a built-in one. The text given is added after a blank: "COM3"
        // makes "Serial Communication COM3".
        if (CaptionIsProgramTitle(code))
            w.caption = programTitle ? Utf8ToQString(*programTitle) : QCoreApplication::applicationName();
        else if (comCaption && !comCaption->empty())
            w.caption = Utf8ToQString(*comCaption);
        else
            w.caption = finnish ? "Sarjaliikenne" : "Serial Communication";
        if (!text.empty())
            w.caption += ' ' + Utf8ToQString(text);

        if (tableTitle)
            w.title = Utf8ToQString(*tableTitle);
        if (tableSubTitle)
            w.subTitle = Utf8ToQString(*tableSubTitle);
        // The table's B0 is Stop operation, B1 Save Log and B2 Close Window.
        for (int i = 0; i < 3; ++i) {
            if (const auto b = table ? table->GetFixedText("Com", i) : std::nullopt)
                w.buttonTexts[i] = Utf8ToQString(*b);
        }
        // Tested for presence: a table title that is empty still keeps the built-in one out. The
        // built-in boot subtitle belongs to the built-in title and here replaces a subtitle the
        // table may have given.
        if (!tableTitle) {
            w.title = BuiltInTitle(code, language);
            if (code == ProgressOperation::kWaitingBootPermission)
                w.subTitle = QString::fromUtf8(kBootSubTitle[finnish ? 1 : 0]);
        }
    });
}

void CProgressLogDlg::SetRange(int low, int high)
{
    UpdateWindow([&](CProgressLogState::Window& w) { SetBarRange(w.upper, low, high); });
}

void CProgressLogDlg::SetPos(int pos)
{
    // A position outside the range stops at the nearer end, unlike a step, which starts over.
    UpdateWindow([&](CProgressLogState::Window& w) { w.upper.pos = Clamp(pos, w.upper.low, w.upper.high); });
}

void CProgressLogDlg::StepIt()
{
    UpdateWindow([](CProgressLogState::Window& w) { StepBar(w.upper); });
}

void CProgressLogDlg::SetSubRange(int low, int high)
{
    UpdateWindow([&](CProgressLogState::Window& w) { SetBarRange(w.lower, low, high); });
}

void CProgressLogDlg::SetSubPos(int pos)
{
    UpdateWindow([&](CProgressLogState::Window& w) { w.lower.pos = Clamp(pos, w.lower.low, w.lower.high); });
}

void CProgressLogDlg::StepSub()
{
    UpdateWindow([](CProgressLogState::Window& w) { StepBar(w.lower); });
}

void CProgressLogDlg::SetStep(int step)
{
    UpdateWindow([step](CProgressLogState::Window& w) {
        w.upper.step = step;
        w.lower.step = step;
    });
}

void CProgressLogDlg::ClearLog()
{
    if (!IsCreated())
        return;
    // Without this, errors of the previous operation would come up again in the next
    // EnableClose(true) summary.
    m_errors.SetText(u"");
    const QDate today = QDate::currentDate();
    m_state->With([&](Data& d) {
        d.log.clear();
        // Changes with each clear, so that an emptied log can be told from one that has only
        // grown.
        ++d.window.logGeneration;
        d.errorCount = 0;
        d.lineCount = 0;
        // The date heads the log; it is not a numbered line.
        d.log.push_back({QString("%1.%2.%3").arg(today.day()).arg(today.month()).arg(today.year()), false});
    });
    m_state->Notify();
}

void CProgressLogDlg::AddLines(std::u16string_view text, bool highlight)
{
    const QTime now = QTime::currentTime();
    const QString time = QString::asprintf("%02d:%02d:%02d - ", now.hour(), now.minute(), now.second());
    m_state->With([&](Data& d) {
        // Lines end at CR; an LF right after it belongs to the break.
        size_t start = 0;
        // For "A\r\nB\r" the passes give "A", then "\nB" cut to "B", then an empty rest that is
        // not logged. An empty line between two breaks is logged and numbered. An LF without a CR
        // before it does not end a line.
        for (;;) {
            const size_t cr = text.find(u'\r', start);
            const bool last = cr == std::u16string_view::npos;
            std::u16string_view line = text.substr(start, last ? std::u16string_view::npos : cr - start);
            if (start > 0 && !line.empty() && line.front() == u'\n')
                line.remove_prefix(1);
            // Leaves the lambda, not AddLines: lines already added stay and Notify still runs.
            if (line.size() > kLongestLogLine)
                return;  // this line and all after it are dropped
            while (!line.empty() && (line.back() == u'\r' || line.back() == u'\n'))
                line.remove_suffix(1);
            if (!(last && line.empty())) {
                ++d.lineCount;
                d.log.push_back({QString::asprintf("%03d. ", d.lineCount) + time + Utf16ToQString(line), highlight});
            }
            if (last)
                return;
            start = cr + 1;
        }
    });
    m_state->Notify();
}

void CProgressLogDlg::AddLineW(std::u16string_view text)
{
    if (IsCreated())
        AddLines(text, false);
}

void CProgressLogDlg::AddLine(std::string_view utf8, bool highlight)
{
    if (!IsCreated())
        return;
    const std::u16string text = Utf8ToUtf16(utf8.substr(0, kLongestAddLine));
    // Only the first line is compared, and only with the last entry: "OK" twice running is logged
    // once, but "OK", "ERROR", "OK" gives three lines. A repeat drops the whole text, its further
    // lines included.
    const std::u16string_view first = std::u16string_view(text).substr(0, text.find_first_of(u"\r\n"));
    const bool repeats = m_state->With([&](const Data& d) {
        return !d.log.empty() && EntryText(d.log.back().text) == Utf16ToQString(first);
    });
    if (!repeats)
        AddLines(text, highlight);
}

std::vector<std::string> CProgressLogDlg::StatusTexts(int code, int language)
{
    const bool fi = language == 1;
    switch (code) {
    case ProgressStatus::kCommError:
        return fi ? std::vector<std::string>{"KOMMUNIKOINTI VIRHE", "Tarkista sarjakaapeli"}
                  : std::vector<std::string>{"COMMUNICATION  ERROR", "Check the cables"};
    case ProgressStatus::kOk: return {"OK"};
    case ProgressStatus::kError: return {fi ? "VIRHE" : "ERROR"};
    case ProgressStatus::kCancelled: return {fi ? "TOIMINTO KESKEYTETTY!" : "OPERATION CANCELLED!"};
    case ProgressStatus::kReady: return {fi ? "VALMIS" : "READY"};
    case ProgressStatus::kSeparator: return {" " + std::string(43, '_')};
    default: return {fi ? "OHJELMAN SISÄINEN VIRHE" : "INTERNAL ERROR"};
    }
}

void CProgressLogDlg::AddStatusLine(int code)
{
    // Goes through AddLine, so a status equal to the last entry is not repeated.
    for (const std::string& text : StatusTexts(code, GetLanguage()))
        AddLine(text);
}

void CProgressLogDlg::EnableStop(bool on)
{
    UpdateWindow([on](CProgressLogState::Window& w) { w.buttonEnabled[CProgressLogState::kStopButton] = on; });
}

void CProgressLogDlg::EnableClose(bool on)
{
    if (!IsCreated())
        return;
    // Written before Close is enabled, so the summary is in the log by the time the window can be
    // closed.
    if (on && !m_errors.GetText().empty())
        AddErrorSummary();
    m_state->With([on](Data& d) {
        d.window.buttonEnabled[CProgressLogState::kCloseButton] = on;
        // The date heading does not count as a line, so a log with nothing else does not enable
        // Save Log. EnableClose(false) leaves that button as it is.
        if (on && d.lineCount > 0)
            d.window.buttonEnabled[CProgressLogState::kSaveButton] = true;
    });
    m_state->Notify();
}

void CProgressLogDlg::CountError()
{
    m_state->With([](Data& d) { ++d.errorCount; });
}

int CProgressLogDlg::GetErrorCount() const
{
    return m_state->With([](const Data& d) { return d.errorCount; });
}

void CProgressLogDlg::AddError(std::string_view utf8)
{
    const std::u16string error = Utf8ToUtf16(utf8.substr(0, kLongestError));
    // Searches the whole collected text, so an error already in it is not added again. An empty
    // error is always found and so never added.
    if (m_errors.GetText().find(error) != std::u16string::npos)
        return;
    const int n = m_errors.GetText().empty() ? 0 : m_errors.CountLines();
    m_errors.SetLine(n, error);
}

void CProgressLogDlg::AddErrorSummary()
{
    const bool fi = GetLanguage() == 1;
    AddStatusLine(ProgressStatus::kSeparator);
    AddLine(fi ? "/        V I R H E E T:" : "/        E R R O R S:");
    const int count = m_errors.GetText().empty() ? 0 : m_errors.CountLines();
    for (int i = 0; i < count; ++i) {
        char head[32];
        // Numbered from 1 while GetLine counts from 0; even a ten-digit number leaves the head
        // within the 32 characters.
        std::snprintf(head, sizeof head, "%s [%d] = ", fi ? "VIRHE" : "ERROR", i + 1);
        AddLine(head + Utf16ToUtf8(m_errors.GetLine(i)));
    }
}
