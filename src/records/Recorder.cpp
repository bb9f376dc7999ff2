#include "records/Recorder.h"

#include "common/HexEscape.h"
#include "common/ProgressLogDlg.h"
#include "common/QtText.h"
#include "common/Utf8.h"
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
#include <cstring>
#include <optional>

namespace {

// The next line of a text: CR, LF or CR LF end it; an empty line between two ends is a line.
std::optional<std::string_view> NextLine(std::string_view text, std::size_t& pos)
{
    if (pos >= text.size())
        return std::nullopt;
    const std::size_t end = text.find_first_of("\r\n", pos);
    const std::string_view line = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
    pos = end == std::string_view::npos ? text.size() : end + 1;
    if (end != std::string_view::npos && text[end] == '\r' && pos < text.size() && text[pos] == '\n')
        ++pos;
    return line;
}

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
    if (time < 0) {
        ShowRecordInitError("Internal error!\n(Illegal record pre-duration)");
        return 0;
    }
    return time;
}

double CRecorder::GetSampleInterval() const
{
    return m_record ? m_record->config.sampling.GetInterval(0) : 0;
}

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
    line(45, "START TIME: " + config.startTime.Format());
    line(65, "TRIG TIME: " + config.triggerTime.Format());
    painter.restore();
}

bool CRecorder::Merge(const CRecorder& other)
{
    if (!m_record || !other.m_record)
        return false;
    CRecordConfig& mine = m_record->config;
    const CRecordConfig& theirs = other.m_record->config;
    const double interval = mine.sampling.GetInterval(0);
    if (interval != theirs.sampling.GetInterval(0) || !(interval > 0))
        return false;

    std::string station = theirs.header.stationName;
    UnescapeHexA(station);
    const std::string prefix = station + " : ";

    const double ms = static_cast<double>(mine.startTime.Seconds() - theirs.startTime.Seconds()) * 1000
        + std::round((static_cast<double>(mine.startTime.Microseconds()) - theirs.startTime.Microseconds()) / 1000);
    const double d = std::round(ms / (interval * 0.001));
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

std::size_t CRecorder::BinaryRecordSize(int analogCount, int digitalCount)
{
    return 8 + 2 * static_cast<std::size_t>(analogCount) + 2 * ((static_cast<std::size_t>(digitalCount) + 15) / 16);
}

std::string CRecorder::BinarySampleToText(std::string_view record, int analogCount, int digitalCount)
{
    if (analogCount < 0 || digitalCount < 0 || record.size() < BinaryRecordSize(analogCount, digitalCount))
        return {};
    const auto byte = [&](std::size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(record[i])); };
    const auto word32 = [&](std::size_t i) {
        return static_cast<int32_t>(byte(i) | byte(i + 1) << 8 | byte(i + 2) << 16 | byte(i + 3) << 24);
    };
    const auto word16 = [&](std::size_t i) { return static_cast<uint16_t>(byte(i) | byte(i + 1) << 8); };
    std::string text = std::to_string(word32(0)) + "," + std::to_string(word32(4));
    std::size_t at = 8;
    for (int i = 0; i < analogCount; ++i, at += 2)
        text += "," + std::to_string(static_cast<int16_t>(word16(at)));
    for (int i = 0; i < digitalCount; ++i) {
        const uint16_t word = word16(at + 2 * static_cast<std::size_t>(i / 16));
        text += (word >> (i % 16) & 1) ? ",1" : ",0";
    }
    return text;
}

bool CRecorder::ValidateAsciiData(std::string_view text)
{
    for (char c : text) {
        if (!(std::isdigit(static_cast<unsigned char>(c)) || std::strchr(" \t\r\n,-.", c)) || c == '\0')
            return false;
    }
    // Lines end at LF. An empty line of a CR LF file begins with CR and takes a number, so the
    // line after it no longer begins with its own.
    long number = 1;
    for (std::size_t pos = 0; pos < text.size(); ++number) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        line.remove_prefix(std::min(line.find_first_not_of(' '), line.size()));
        if (line.starts_with('\r'))
            continue;
        const std::size_t digits = std::min(line.find_first_not_of("0123456789"), line.size());
        if (digits == 0 || digits > 12 || std::stol(std::string(line.substr(0, digits))) != number)
            return false;
    }
    return true;
}

bool CRecorder::ParseDataText(std::string_view text, ComtradeParseState& state, CProgressLogDlg* progress)
{
    const CRecordConfig& config = m_record->config;
    const bool binary = config.header.GetFileType() == kComtradeBinary;
    const int analog = config.channels.AnalogCount();
    const int digital = config.channels.DigitalCount();
    const std::size_t recordSize = BinaryRecordSize(analog, digital);
    const int step = text.size() <= 20000 ? 1 : 100;
    if (progress)
        progress->SetRange(0, config.sampling.SampleCount() / step);

    std::size_t pos = 0;
    int lines = 0;
    while (!state.dataDone && !state.error) {
        std::string binaryLine;
        std::string_view line;
        if (binary) {
            if (text.size() - pos < recordSize) {
                ShowRecordFileError("Data file error!");
                return false;
            }
            binaryLine = BinarySampleToText(text.substr(pos, recordSize), analog, digital);
            pos += recordSize;
            if (binaryLine.empty()) {
                ShowRecordFileError("Binary data file error!");
                return false;
            }
            line = binaryLine;
        } else {
            const std::optional<std::string_view> next = NextLine(text, pos);
            if (!next) {
                // The data ran out before the last sample: a partial record is no record.
                ShowRecordFileError("Data file error!");
                return false;
            }
            line = *next;
        }
        if (!m_record->ParseFileLine(line, state))
            return false;
        if (progress && ++lines % step == 0)
            progress->SetPos(lines / step);
    }
    return state.dataDone;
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

    if (configFile.size() <= 15 && !configFile.isSequential())
        return LoadFail();
    const QByteArray configText = configFile.readAll();
    if (configText.size() <= 15) {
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
    const QByteArray dataText = dataFile.readAll();
    if (dataText.size() != dataFile.size()) {
        ShowRecordFileError("Cannot allocate memory for the .dat file!");
        return LoadFail();
    }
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
    default:
        return LoadFail();
    }
    if (!ParseDataText(data, state, progress))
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
    if (fitRange && !m_record->config.channels.FitComtradeRange()) {
        IHost::Current().ShowSystemMessage("Memory error!", "ERROR", SystemIcon::Error);
        return false;
    }
    std::string piece;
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
            m_record->config.channels.UnlockAll();
            return false;
        }
        if (progress)
            progress->StepIt();
    }
    return true;
}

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
    if (!WriteAll(configFile, dataFile, progress, fitRange) || !dataFile.commit() || !configFile.commit())
        return false;
    m_saved = true;
    return true;
}
