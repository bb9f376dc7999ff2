// The raw record pair: the relay's info and data replies kept as text, read by the same line
// parser as a device read.

#include "records/Recorder.h"

#include "common/ProgressLogDlg.h"
#include "platform/Pump.h"
#include "records/RecordParseState.h"

#include <QIODevice>

#include <array>
#include <memory>
#include <optional>
#include <string>

namespace {

constexpr std::string_view kRuler = " ________________________________";
constexpr std::string_view kInfoStarts = "/     STARTS READING RECORD INFO:";
constexpr std::string_view kSamplesStarts = "/     STARTS READING SAMPLES:";
constexpr std::size_t kBlockSize = 4096;
// A sample line needs its number and a line end.
constexpr qint64 kSmallestSampleLine = 2;

// The lines of a file read in blocks; CR and LF end a line, runs of them give no empty lines.
// A line longer than the reader takes is refused before it is kept.
class CRawLineReader {
public:
    CRawLineReader(QIODevice& file, std::size_t longest) : m_file(file), m_longest(longest) {}

    enum class Next { Line, End, TooLong, Failed };

    Next Read(std::string& line)
    {
        line.clear();
        for (;;) {
            while (m_pos < m_size) {
                const char c = m_block[m_pos++];
                if (c == '\r' || c == '\n') {
                    if (!line.empty())
                        return Next::Line;
                    continue;
                }
                if (line.size() >= m_longest)
                    return Next::TooLong;
                line += c;
            }
            const qint64 got = m_file.read(m_block.data(), static_cast<qint64>(m_block.size()));
            if (got < 0)
                return Next::Failed;
            if (got == 0)
                return line.empty() ? Next::End : Next::Line;
            m_size = static_cast<std::size_t>(got);
            m_pos = 0;
        }
    }

private:
    QIODevice& m_file;
    std::size_t m_longest;
    std::array<char, kBlockSize> m_block{};
    std::size_t m_size = 0;
    std::size_t m_pos = 0;
};

void Log(CProgressLogDlg* progress, std::string_view text)
{
    if (progress != nullptr)
        progress->AddLine(text);
}

} // namespace

bool CRecorder::LoadRawFiles(QIODevice& infoFile, QIODevice& dataFile, CProgressLogDlg* progress)
{
    // A file is outside input: one that is refused leaves the record that was there.
    std::unique_ptr<CDistRecord> previous = std::move(m_record);
    const bool wasLoaded = m_loaded, wasSaved = m_saved, wasModified = m_modified;
    m_record = std::make_unique<CDistRecord>();
    const auto refuse = [&] {
        m_record = std::move(previous);
        m_loaded = wasLoaded;
        m_saved = wasSaved;
        m_modified = wasModified;
        return false;
    };
    RecordParseState state;
    // The data file bounds the sample count before any sample memory is taken.
    if (!dataFile.isSequential()) {
        const qint64 most = dataFile.size() / kSmallestSampleLine;
        state.maxSamples = static_cast<int>(std::min<qint64>(most, RecordParseState::kMaxSampleCount));
    }
    Log(progress, kRuler);
    Log(progress, kInfoStarts);

    CRawLineReader info(infoFile, kMaxSampleLine);
    std::string line;
    while (!state.infoDone) {
        if (info.Read(line) != CRawLineReader::Next::Line)
            return refuse();
        if (!line.empty() && line.front() >= '0' && line.front() <= 'z'
            && (!m_record->ParseDeviceLine(line, state, progress) || state.error))
            return refuse();
    }

    if (progress != nullptr) {
        progress->SetStep(1);
        progress->SetRange(0, state.sampleCount);
        progress->SetPos(0);
    }
    Log(progress, kRuler);
    Log(progress, kSamplesStarts);
    CRawLineReader data(dataFile, kMaxSampleLine);
    while (!state.samplesDone) {
        if ((progress != nullptr && progress->IsCancelled()) || data.Read(line) != CRawLineReader::Next::Line)
            return refuse();
        if (line.front() >= '0' && line.front() <= '9') {
            Log(progress, line);
            if (!m_record->ParseDeviceLine(line, state, progress))
                return refuse();
            if (progress != nullptr)
                progress->StepIt();
        }
        platform::PumpOneMessage();
    }
    previous.reset();
    ClearViews();
    return FinishDeviceRecord();
}
