#pragma once
// Records for the panel stack and record view tests, written as small COMTRADE pairs from a list
// of channels (analog ones as a sine of a given peak, 0 for no data; digital ones toggling or
// all off) and loaded into a holder; and a scroll bar stand-in with a slider's rules.

#include "records/Recorder.h"
#include "records/StackScrollBar.h"

#include "TempFolder.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

struct ChannelSpec {
    ChannelSpec(const char* n, bool a = true, int l = 1000, const char* p = "") : name(n), analog(a), level(l), phase(p) {}

    std::string name;
    bool analog;
    // Analog: the sine's peak in raw units (0: every sample 0). Digital: toggles when not 0.
    int level;
    std::string phase;
};

// 1000 samples per second from 10:00:00, the trigger 50 ms later.
inline QByteArray ComtradeCfg(const std::string& station, const std::vector<ChannelSpec>& channels, int samples)
{
    const auto analog = std::count_if(channels.begin(), channels.end(), [](const auto& c) { return c.analog; });
    const auto digital = static_cast<long>(channels.size()) - analog;
    std::string text = station + ",DEV1,1999\r\n" + std::to_string(channels.size()) + "," + std::to_string(analog) +
                       "A," + std::to_string(digital) + "D\r\n";
    int a = 0, d = 0;
    for (const ChannelSpec& c : channels)
        if (c.analog)
            text += std::to_string(++a) + "," + c.name + "," + c.phase + ",,A,0.01,0,0,-32767,32767,1,1,P\r\n";
    for (const ChannelSpec& c : channels)
        if (!c.analog)
            text += std::to_string(++d) + "," + c.name + "," + c.phase + ",,0\r\n";
    text += "50\r\n1\r\n1000," + std::to_string(samples) +
            "\r\n01/02/2020,10:00:00.000000\r\n01/02/2020,10:00:00.050000\r\nASCII\r\n1\r\n";
    return QByteArray::fromStdString(text);
}

inline QByteArray ComtradeDat(const std::vector<ChannelSpec>& channels, int samples)
{
    std::string text;
    for (int i = 0; i < samples; ++i) {
        text += std::to_string(i + 1) + "," + std::to_string(i * 1000);
        for (const ChannelSpec& c : channels)
            if (c.analog)
                text += "," + std::to_string(static_cast<int>(std::lround(c.level * std::sin(i * 2 * 3.14159265 / 20))));
        for (const ChannelSpec& c : channels)
            if (!c.analog)
                text += c.level != 0 && (i / 10) % 2 == 1 ? ",1" : ",0";
        text += "\r\n";
    }
    return QByteArray::fromStdString(text);
}

inline void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A pair named `stem` in `folder`, loaded into `recorder`.
inline bool LoadChannels(CRecorder& recorder, const QString& folder, const QString& stem, const std::string& station,
                         const std::vector<ChannelSpec>& channels, int samples = 200)
{
    const QString cfg = folder + "/" + stem + ".cfg";
    const QString dat = folder + "/" + stem + ".dat";
    WriteFile(cfg, ComtradeCfg(station, channels, samples));
    WriteFile(dat, ComtradeDat(channels, samples));
    QFile file(cfg);
    return file.open(QIODevice::ReadOnly) && recorder.LoadComtrade(file, dat, nullptr);
}

// The names of a panel's traces in slot order.
template <typename Panel>
std::vector<std::string> TraceNames(const Panel& panel)
{
    std::vector<std::string> names;
    for (int i = 0; i < 20; ++i)
        if (panel.GetTrace(i))
            names.push_back(panel.GetTrace(i)->name);
    return names;
}

class FakeScrollBar : public IStackScrollBar {
public:
    void SetRange(int minimum, int maximum) override
    {
        m_min = minimum;
        m_max = std::max(minimum, maximum);
        m_pos = std::clamp(m_pos, m_min, m_max);
    }
    void SetPageStep(int page) override { m_page = page; }
    int Minimum() const override { return m_min; }
    int Maximum() const override { return m_max; }
    int Position() const override { return m_pos; }
    void SetPosition(int position) override { m_pos = std::clamp(position, m_min, m_max); }
    int Width() const override { return 12; }
    void Place(const platform::Rect& rect) override
    {
        placed = rect;
        shown = true;
    }
    int Page() const { return m_page; }

    platform::Rect placed;
    bool shown = false;

private:
    int m_min = 0;
    int m_max = 0;
    int m_pos = 0;
    int m_page = 1;
};
