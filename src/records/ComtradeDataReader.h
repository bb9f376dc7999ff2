#pragma once
// Reads the samples of a COMTRADE data file straight into the channels' raw arrays, an ASCII line
// or a BINARY record at a time, with the checks and messages of the data lines: the sample number
// must be the next one, every value must be a number, and the last sample ends the data. Numbers
// are read in place, without building a text or a field list per value.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

class CChannelTable;
class CComtradeSampling;
class CProgressLogDlg;
struct ComtradeParseState;

class CComtradeDataReader {
public:
    CComtradeDataReader(CChannelTable& channels, ComtradeParseState& state);

    // Links the time table and locks every channel's samples; false after a message.
    bool Begin();
    // One ASCII data line from `p` up to its CR, LF or `end`; `p` is left at that line end.
    bool ReadLine(const char*& p, const char* end);
    // One BINARY record of BinaryRecordSize bytes.
    bool ReadRecord(const unsigned char* record);
    // The last sample has been read.
    bool Complete() const;

    // The text or the bytes of a whole data file, until the last sample; false after a message.
    // The progress bar steps every line, or every 100th of a file over 20000 bytes.
    bool ReadAsciiText(std::string_view text, CProgressLogDlg* progress);
    bool ReadBinaryData(std::string_view data, CProgressLogDlg* progress);

private:
    bool Fail();
    bool CheckSampleNumber(int64_t number, int sample);
    void StoreTime(int sample, int64_t stamp);
    bool MissingValue(int slot, int sample) const;
    void StartProgress(CProgressLogDlg* progress, std::size_t bytes);
    void StepProgress();

    CChannelTable& m_channels;
    ComtradeParseState& m_state;
    CComtradeSampling* m_sampling = nullptr;
    uint32_t* m_times = nullptr;
    bool m_stamped = false;
    int m_count = 0;
    int m_analog = 0;
    int m_digital = 0;
    int m_total = 0;
    std::vector<int32_t*> m_raw;  // per slot, null for an empty slot
    CProgressLogDlg* m_progress = nullptr;
    int m_step = 1;
    int m_lines = 0;
};
