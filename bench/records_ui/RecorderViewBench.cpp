// Drawing the record view: a synthesised record of 64 analog channels of 1 M samples each (a
// BINARY COMTRADE pair written into a temporary folder, loaded and removed) in a 1920 x 1080
// view with 16 of its 64 upper panels visible. Reports the time of a full redraw (every panel
// painted into the panel bitmap and the view composed) and of a cursor drag frame (a mouse move
// that drags a cursor and the paint that follows).
//
//   bench_records_ui [channels] [samples] [frames]

#include "records/Recorder.h"
#include "records/RecorderOptions.h"
#include "records/ui/RecorderView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <numeric>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 10000;
constexpr int kVisiblePanels = 16;

bool WritePair(const QString& cfgPath, const QString& datPath, int channels, int samples)
{
    std::string cfg = "BENCH,SYNTH,1999\r\n" + std::to_string(channels) + "," + std::to_string(channels) + "A,0D\r\n";
    for (int c = 1; c <= channels; ++c)
        cfg += std::to_string(c) + ",C" + std::to_string(c) + ",,,A,0.01,0,0,-32767,32767,1,1,P\r\n";
    cfg += "50\r\n1\r\n" + std::to_string(kRate) + "," + std::to_string(samples) +
           "\r\n01/01/2020,00:00:00.000000\r\n01/01/2020,00:00:01.000000\r\nBINARY\r\n1\r\n";
    QFile cfgFile(cfgPath);
    if (!cfgFile.open(QIODevice::WriteOnly) || cfgFile.write(cfg.data(), static_cast<qint64>(cfg.size())) < 0)
        return false;
    QFile dat(datPath);
    if (!dat.open(QIODevice::WriteOnly))
        return false;
    // Little-endian records: sample number, time stamp, one 16-bit value per channel.
    std::vector<unsigned char> record(8 + 2 * static_cast<std::size_t>(channels));
    const auto put32 = [&](std::size_t at, uint32_t v) {
        for (int b = 0; b < 4; ++b)
            record[at + b] = static_cast<unsigned char>(v >> (8 * b));
    };
    QByteArray chunk;
    for (int i = 0; i < samples; ++i) {
        put32(0, static_cast<uint32_t>(i + 1));
        put32(4, static_cast<uint32_t>(i * (1000000 / kRate)));
        for (int c = 0; c < channels; ++c) {
            // 50 Hz with a phase and a slow swell per channel.
            const double v = 20000 * std::sin(2 * 3.14159265 * (50.0 * i / kRate + c / 7.0)) * (0.6 + 0.4 * std::sin(i * 1e-5 + c));
            const auto raw = static_cast<int16_t>(std::lround(v));
            record[8 + 2 * c] = static_cast<unsigned char>(raw & 0xFF);
            record[9 + 2 * c] = static_cast<unsigned char>((raw >> 8) & 0xFF);
        }
        chunk.append(reinterpret_cast<const char*>(record.data()), static_cast<qsizetype>(record.size()));
        if (chunk.size() > (1 << 22)) {
            if (dat.write(chunk) != chunk.size())
                return false;
            chunk.clear();
        }
    }
    return dat.write(chunk) == chunk.size();
}

// CPU time of the calling thread, which does all the drawing: unlike the wall time it does not
// grow when other programs take the processor, so it compares runs on a shared machine.
double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct Figures {
    double median = 0;
    double worst = 0;
};

Figures Summarise(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.back()};
}

void Move(QWidget& view, QPoint at, Qt::MouseButtons buttons)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(at), view.mapToGlobal(QPointF(at)), Qt::NoButton, buttons,
                     Qt::NoModifier);
    QApplication::sendEvent(&view, &move);
}

void Button(QWidget& view, QEvent::Type type, QPoint at)
{
    QMouseEvent event(type, QPointF(at), view.mapToGlobal(QPointF(at)), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &event);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int channels = argc > 1 ? std::atoi(argv[1]) : 64;
    const int samples = argc > 2 ? std::atoi(argv[2]) : 1000000;
    const int frames = argc > 3 ? std::atoi(argv[3]) : 60;

    CRecorder recorder;
    {
        QTemporaryDir folder;
        const QString cfg = folder.filePath("bench.cfg");
        const QString dat = folder.filePath("bench.dat");
        if (!WritePair(cfg, dat, channels, samples)) {
            std::fprintf(stderr, "cannot write the record\n");
            return 1;
        }
        QElapsedTimer load;
        load.start();
        QFile cfgFile(cfg);
        if (!cfgFile.open(QIODevice::ReadOnly) || !recorder.LoadComtrade(cfgFile, dat, nullptr)) {
            std::fprintf(stderr, "cannot load the record\n");
            return 1;
        }
        std::printf("record: %d channels x %d samples, loaded in %.0f ms\n", channels, samples,
                    static_cast<double>(load.elapsed()));
    }

    CRecorderOptions options;
    options.Load();
    CRecorderView view;
    view.resize(1920, 1080);
    view.show();
    QElapsedTimer attach;
    attach.start();
    view.AttachRecord(&recorder, &options);
    QImage screen(view.size(), QImage::Format_RGB32);
    // The first paint sizes the (empty) lower window; then the user asks for 16 panels.
    view.render(&screen);
    view.ScrollBar(CRecorderView::kUpperCount)->setValue(kVisiblePanels);
    std::printf("attach (default layout of %d panels): %.0f ms; %d panels visible\n",
                view.UpperStack().GetPanelCount(), static_cast<double>(attach.elapsed()),
                view.UpperStack().GetVisibleCount());
    view.render(&screen);

    std::vector<double> full;
    std::vector<double> fullCpu;
    for (int i = 0; i < frames; ++i) {
        QElapsedTimer t;
        t.start();
        const double cpu = ThreadCpuMs();
        view.Refresh();
        view.render(&screen);
        fullCpu.push_back(ThreadCpuMs() - cpu);
        full.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    }

    // Two cursors; the first is dragged one pixel a frame to the right.
    view.AddCursor();
    view.AddCursor();
    view.Cursors()[0]->SetTime(view.Cursors()[0]->GetTime() - view.TimeAxis().GetSpan() / 4);
    view.render(&screen);
    const int y = (view.Layout().Inner().top + view.Layout().SplitY()) / 2;
    int x = view.TimeAxis().TimeToPixel(view.Cursors()[0]->GetTime());
    Move(view, {x, y}, Qt::NoButton);
    view.render(&screen);
    Button(view, QEvent::MouseButtonPress, {x, y});
    const platform::Rect& c = view.Layout().Chart();
    const QRect chart(c.left, c.top, c.Width(), c.Height());
    std::vector<double> drag;
    int panelPaints = 0;
    for (int i = 0; i < frames; ++i) {
        QElapsedTimer t;
        t.start();
        Move(view, {++x, y}, Qt::LeftButton);
        panelPaints += view.UpperStack().NeedsRepaint() ? 1 : 0;
        // What the drag invalidates: the chart, not the scroll bars beside and below it.
        view.render(&screen, QPoint(), QRegion(chart));
        drag.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    }
    Button(view, QEvent::MouseButtonRelease, {x, y});

    const Figures f = Summarise(full);
    const Figures fc = Summarise(fullCpu);
    const Figures d = Summarise(drag);
    std::printf("full redraw: median %.2f ms, worst %.2f ms (%d frames); CPU median %.2f ms\n", f.median, f.worst, frames,
                fc.median);
    std::printf("cursor drag frame: median %.2f ms, worst %.2f ms; panels redrawn in %d of %d frames\n", d.median,
                d.worst, panelPaints, frames);
    return 0;
}
