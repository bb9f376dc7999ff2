/*
 * Holds one disturbance record, fills it from a COMTRADE file pair, merges another record into it
 * and writes it out again. A load detaches the views, makes an empty record and parses the
 * configuration, which settles the file type and channels the data step relies on; only then is
 * the data read, the record shown and marked loaded. A load that fails drops the record through
 * LoadFail. The views are optional and get the record as a raw pointer, so ClearViews has to come
 * before the record is replaced or deleted.
 */
#include "records/Recorder.h"

#include "common/HexEscape.h"
#include "common/ProgressLogDlg.h"
#include "common/QtText.h"
#include "common/Utf8.h"
#include "records/ComtradeBinaryRecord.h"
#include "records/ComtradeDataReader.h"
#include "records/ComtradeParseState.h"
#include "records/RecordErrors.h"
#include "records/RecordViews.h"
#include "records/RecordWriteState.h"

#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QPainter>
#include <QSaveFile>

#include <cmath>
#include <optional>
#include <string_view>

namespace {

// The next line of a text: CR, LF or CR LF end it; an empty line between two ends is a line.
std::optional<std::string_view> NextLine(std::string_view text, std::size_t& pos)
{
    // A line end that closes the text yields no further empty line: "a\r\n\r\nb\r\n" gives "a", ""
    // and "b".
    if (pos >= text.size())
        return std::nullopt;
    const std::size_t end = text.find_first_of("\r\n", pos);
    const std::string_view line = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
    pos = end == std::string_view::npos ? text.size() : end + 1;
    // Takes the LF of a CR LF pair along with its CR; otherwise each such pair would produce an
    // extra empty line.
    if (end != std::string_view::npos && text[end] == '\r' && pos < text.size() && text[pos] == '\n')
        ++pos;
    return line;
}

// A short write counts as a failure, just like the -1 that write returns on an error.
bool WriteText(QIODevice& file, const std::string& text)
{
    return file.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size());
}

} // namespace

void CRecorder::NewRecord()
{
    DeleteRecord();
    Reset();
    m_record = std::make_unique<CDistRecord>();
}

// DeleteRecord leaves these flags alone, so NewRecord and LoadFail call both.
void CRecorder::Reset()
{
    m_loaded = m_saved = m_modified = false;
}

void CRecorder::DeleteRecord()
{
    m_record.reset();
}

bool CRecorder::ShowRecord()
{
    if (!m_record) {
        ShowRecordInitError("Memory error!");
        return false;
    }
    m_record->config.channels.ClearSelection();
    // Without views there is nothing to show, and the call still succeeds.
    if (m_views) {
        m_views->FillChannelList(*m_record);
        m_views->AttachRecord(m_record.get());
        m_views->InvalidateCaption();
    }
    return true;
}

void CRecorder::ClearViews()
{
    if (m_views) {
        m_views->ClearChannelList();
        m_views->AttachRecord(nullptr);
    }
}

// Display names need not be unique: each channel that carries the name is changed. Empty slots of
// the table are skipped.
void CRecorder::SetChannelsShown(std::string_view displayName, bool shown)
{
    if (!m_record)
        return;
    const CChannelTable& channels = m_record->config.channels;
    for (int i = 0; i < CChannelTable::kMaxChannels; ++i) {
        CRecordChannel* channel = channels.Channel(i);
        if (channel && channel->displayName == displayName)
            channel->shown = shown;
    }
}

void CRecorder::ShowChannel(std::string_view displayName)
{
    SetChannelsShown(displayName, true);
}

void CRecorder::HideChannel(std::string_view displayName)
{
    SetChannelsShown(displayName, false);
}

int64_t CRecorder::GetDuration() const
{
    // A missing record becomes -1 and so takes the same path as an illegal duration: a message,
    // then 0 for the caller.
    const int64_t duration = m_record ? m_record->config.sampling.GetDuration() : -1;
    if (duration <= 0) {
        ShowRecordInitError("Internal error!\n(Illegal record duration)");
        return 0;
    }
    return duration;
}

int64_t CRecorder::GetPreTriggerTime() const
{
    const int64_t time = m_record ? m_record->config.sampling.GetPreTriggerTime() : -1;
    // Zero is accepted here, unlike in GetDuration, because a record may begin at its trigger.
    if (time < 0) {
        ShowRecordInitError("Internal error!\n(Illegal record pre-duration)");
        return 0;
    }
    return time;
}

// Gives 0 without a message when there is no record.
double CRecorder::GetSampleInterval() const
{
    return m_record ? m_record->config.sampling.GetInterval(0) : 0;
}

// On false, `text` keeps what it held.
bool CRecorder::GetSourceText(std::u16string& text) const
{
    if (!m_record)
        return false;
    const CComtradeHeader& header = m_record->config.header;
    text = Utf8ToUtf16(header.stationName + " " + header.deviceId);
    return true;
}

void CRecorder::DrawCaption(QPainter& painter, const QFont& titleFont, const QFont& textFont, int leftMargin) const
{
    if (!m_loaded || !m_record)
        return;
    const CRecordConfig& config = m_record->config;
    const auto line = [&](int y, const std::string& utf8) {
        // drawText clips to this rectangle, so the generous width is what lets a long name run on.
        painter.drawText(QRect(leftMargin, y, 4000, 200), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                         Utf8ToQString(utf8));
    };
    painter.save();
    painter.setPen(QColor(15, 15, 15));
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.setFont(titleFont);
    line(5, "DISTURBANCE RECORD from " + config.header.deviceId);
    painter.setFont(textFont);
    line(25, config.header.stationName);
    // A time that was not read whole or lay outside the calendar is left blank, not shown carried.
    const auto time = [](const CComtradeTime& t) { return t.IsValid() ? t.Format() : std::string(); };
    line(45, "START TIME: " + time(config.startTime));
    line(65, "TRIG TIME: " + time(config.triggerTime));
    painter.restore();
}

bool CRecorder::Merge(const CRecorder& other)
{
    if (!m_record || !other.m_record)
        return false;
    CRecordConfig& mine = m_record->config;
    const CRecordConfig& theirs = other.m_record->config;
    const double interval = mine.sampling.GetInterval(0);
    // Samples are shifted by whole positions, so both records need exactly the same interval. The
    // second test also turns away zero, negative and NaN values before the division below.
    if (interval != theirs.sampling.GetInterval(0) || !(interval > 0))
        return false;

    std::string station = theirs.header.stationName;
    UnescapeHexA(station);
    const std::string prefix = station + " : ";

    // The start difference in milliseconds, then in samples. If this record starts 1 s after the
    // other and the interval is 1000, ms is 1000, the divisor is 1 and d is 1000; MergeFrom then
    // gets -1000.
    const double ms = static_cast<double>(mine.startTime.Seconds() - theirs.startTime.Seconds()) * 1000
        + std::round((static_cast<double>(mine.startTime.Microseconds()) - theirs.startTime.Microseconds()) / 1000);
    const double d = std::round(ms / (interval * 0.001));
    // Written as a negated comparison so that NaN is refused too. The limit keeps the cast to int
    // below within range.
    if (!(std::fabs(d) <= 536870912.0))
        return false;
    if (!mine.channels.MergeFrom(theirs.channels, static_cast<int>(-d), prefix))
        return false;
    mine.channels.PrepareChannels();
    mine.channels.UnlockAll();
    return ShowRecord();
}

bool CRecorder::LoadFail()
{
    DeleteRecord();
    Reset();
    return false;
}

bool CRecorder::ParseConfigText(std::string_view text, ComtradeParseState& state)
{
    std::size_t pos = 0;
    // The parser decides when the configuration is complete; text after that point is not read.
    while (!state.configDone) {
        const std::optional<std::string_view> line = NextLine(text, pos);
        if (!line) {
            // The configuration ended before its last line: nothing can be read as data.
            ShowRecordFileError("Time stamp pointer error!");
            return false;
        }
        if (!m_record->ParseFileLine(*line, state))
            return false;
    }
    return true;
}

// The record holds a 4-byte sample number, a 4-byte time, 2 bytes for each analog channel and then
// the status words. With two analog channels the words begin at byte 12, and the line may read
// "1,0,100,200,1,0". A record too short for the counts gives an empty string.
std::string CRecorder::BinarySampleToText(std::string_view record, int analogCount, int digitalCount)
{
    if (analogCount < 0 || digitalCount < 0 || record.size() < BinaryRecordSize(analogCount, digitalCount))
        return {};
    const auto* p = reinterpret_cast<const unsigned char*>(record.data());
    std::string text = std::to_string(ReadLe32(p)) + "," + std::to_string(ReadLe32(p + 4));
    for (int i = 0; i < analogCount; ++i)
        text += "," + std::to_string(ReadLe16(p + 8 + 2 * i));
    const unsigned char* words = p + 8 + 2 * static_cast<std::size_t>(analogCount);
    for (int i = 0; i < digitalCount; ++i)
        text += StatusBit(words, i) ? ",1" : ",0";
    return text;
}

namespace {

// The bytes of an ASCII data file: digits, blanks, tabs, line ends, commas, signs and points.
struct AsciiAlphabet {
    // Indexed by the byte as unsigned char, since a plain char may be negative.
    bool allowed[256] = {};
    AsciiAlphabet()
    {
        // The view leaves out the literal's terminating zero, so a zero byte in a file is refused.
        // Letters are refused as well, and with them numbers such as "1e5".
        for (unsigned char c : std::string_view("0123456789 \t\r\n,-+."))
            allowed[c] = true;
    }
};

// Tools of the DOS era end a text with SUB (0x1A) bytes.
std::string_view WithoutEndOfFileMarks(std::string_view text)
{
    // Only marks at the very end go. One that is followed by a line end stays, and
    // ValidateAsciiData then refuses the file.
    while (!text.empty() && text.back() == '\x1A')
        text.remove_suffix(1);
    return text;
}

// The number a line begins with (after blanks) equals `number`.
bool BeginsWithNumber(std::string_view line, long number)
{
    std::size_t i = 0;
    while (i < line.size() && line[i] == ' ')
        ++i;
    const std::size_t first = i;
    long value = 0;
    // A character below '0' wraps to a large unsigned value, so one comparison tests both ends of
    // the digit range.
    for (; i < line.size() && static_cast<unsigned char>(line[i] - '0') < 10; ++i) {
        if (i - first >= 12)
            return false;
        value = value * 10 + (line[i] - '0');
    }
    // At least one digit is needed, and whatever follows the digits is not looked at: "  012,5"
    // matches 12.
    return i > first && value == number;
}

} // namespace

bool CRecorder::ValidateAsciiData(std::string_view text)
{
    static const AsciiAlphabet alphabet;
    text = WithoutEndOfFileMarks(text);
    for (char c : text) {
        if (!alphabet.allowed[static_cast<unsigned char>(c)])
            return false;
    }
    // Lines end at LF. An empty line of a CR LF file begins with CR and takes a number, so the
    // line after it no longer begins with its own.
    long number = 1;
    // The number advances in the loop header so that the `continue` for an empty line counts that
    // line as well.
    for (std::size_t pos = 0; pos < text.size(); ++number) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        // A line of blanks only gives npos, which substr would answer with an exception; the
        // minimum turns it into an empty rest.
        const std::size_t start = std::min(line.find_first_not_of(' '), line.size());
        if (line.substr(start).starts_with('\r'))
            continue;
        // An empty line without CR ends up here and fails, as it has no number.
        if (!BeginsWithNumber(line, number))
            return false;
    }
    return true;
}

bool CRecorder::ParseDataText(std::string_view text, ComtradeParseState& state, CProgressLogDlg* progress)
{
    CComtradeDataReader reader(m_record->config.channels, state);
    // Binary data goes in whole, because a final 0x1A byte may belong to a sample. ASCII text is
    // stripped again, since ValidateAsciiData shortened only its own view.
    if (m_record->config.header.GetFileType() == kComtradeBinary)
        return reader.ReadBinaryData(text, progress);
    return reader.ReadAsciiText(WithoutEndOfFileMarks(text), progress);
}

bool CRecorder::LoadComtrade(QIODevice& configFile, const QString& dataPath, CProgressLogDlg* progress)
{
    ClearViews();
    NewRecord();
    ComtradeParseState state;
    state.dataPath = dataPath;
    // The data file bounds the sample count before any sample memory is taken: every sample
    // needs at least four bytes there ("1,0" and a line end).
    const QFileInfo dataInfo(dataPath);
    if (dataInfo.exists() && dataInfo.size() > 7)
        state.maxSamples = dataInfo.size() / 4 + 1;

    // A sequential device cannot tell its full size in advance, so it is judged by what was read,
    // below.
    if (configFile.size() <= 15 && !configFile.isSequential())
        return LoadFail();
    const QByteArray configText = configFile.readAll();
    if (configText.size() <= 15) {
        // The message is for a file that promised more than was read; one that is merely too short
        // fails silently.
        if (configFile.size() > 15)
            ShowRecordFileError("Cannot allocate memory for the .cfg file!");
        return LoadFail();
    }
    if (m_views)
        m_views->ListRecordFiles(dataInfo.absolutePath());
    if (!ParseConfigText(std::string_view(configText.constData(), static_cast<std::size_t>(configText.size())), state))
        return LoadFail();

    QFile dataFile(dataPath);
    if (!dataFile.open(QIODevice::ReadOnly) || dataFile.size() <= 7)
        return LoadFail();
    QByteArray dataText = dataFile.readAll();
    if (dataText.size() != dataFile.size()) {
        ShowRecordFileError("Cannot allocate memory for the .dat file!");
        return LoadFail();
    }
    // This view points into dataText and must not be used once that is emptied below.
    const std::string_view data(dataText.constData(), static_cast<std::size_t>(dataText.size()));
    switch (m_record->config.header.GetFileType()) {
    case kComtradeAscii:
        if (!ValidateAsciiData(data)) {
            ShowRecordFileError("Data file error!");
            return LoadFail();
        }
        break;
    case kComtradeBinary:
        break;
    // The type comes from the configuration's text, so a value other than the two known ones ends
    // the load.
    default:
        return LoadFail();
    }
    if (!ParseDataText(data, state, progress))
        return LoadFail();
    // The file's text is no longer needed: it goes before the scaled copies are made, so that
    // both are never held at once.
    dataText = QByteArray();
    // Needs the parse state of both steps, so `state` has to live until here.
    if (!m_record->config.channels.FinishData(state))
        return LoadFail();
    ShowRecord();
    m_loaded = m_saved = true;
    m_modified = false;
    return true;
}

bool CRecorder::WriteAll(QIODevice& configFile, QIODevice& dataFile, CProgressLogDlg* progress, bool fitRange)
{
    if (!m_record)
        return false;
    RecordWriteState state;
    // Comes before the first line is written, so a failure here leaves both outputs untouched.
    if (fitRange && !m_record->config.channels.FitComtradeRange()) {
        IHost::Current().ShowSystemMessage("Memory error!", "ERROR", SystemIcon::Error);
        return false;
    }
    std::string piece;
    // The record produces one piece per call and keeps its place in `state`, which also tells when
    // each file is complete. The configuration has to be finished before the data lines begin.
    while (!state.configDone) {
        piece.clear();
        if (!m_record->WriteNextLine(piece, state) || !WriteText(configFile, piece))
            return false;
    }
    if (progress) {
        progress->SetStep(1);
        progress->SetRange(0, m_record->config.sampling.SampleCount());
        progress->SetPos(0);
    }
    while (!state.dataDone) {
        piece.clear();
        if (!m_record->WriteNextDataLine(piece, state))
            return false;
        if (!WriteText(dataFile, piece)) {
            // The record is not asked for further lines after this, so the channels are unlocked
            // here.
            m_record->config.channels.UnlockAll();
            return false;
        }
        if (progress)
            progress->StepIt();
    }
    return true;
}

// Writes straight into the given devices, so after a failure they may hold part of the record;
// SaveFiles avoids that for files on disk.
bool CRecorder::WriteFiles(QIODevice& configFile, QIODevice& dataFile, CProgressLogDlg* progress, bool fitRange)
{
    if (!WriteAll(configFile, dataFile, progress, fitRange))
        return false;
    m_saved = true;
    return true;
}

bool CRecorder::SaveFiles(const QString& configPath, const QString& dataPath, CProgressLogDlg* progress, bool fitRange)
{
    QSaveFile configFile(configPath);
    QSaveFile dataFile(dataPath);
    if (!configFile.open(QIODevice::WriteOnly) || !dataFile.open(QIODevice::WriteOnly))
        return false;
    // QSaveFile writes to a temporary file and replaces the target only on commit. When WriteAll
    // fails, neither commit is reached and both temporary files are discarded.
    if (!WriteAll(configFile, dataFile, progress, fitRange) || !dataFile.commit() || !configFile.commit())
        return false;
    m_saved = true;
    return true;
}
