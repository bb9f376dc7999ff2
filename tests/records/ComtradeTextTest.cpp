// The texts of a configuration: names in other character sets, names with commas, and times as
// the file writes them, whatever the time zone, with the caption leaving out a time not read.

#include "ComtradeTestFiles.h"

#include "common/Utf8.h"

#include <QPaintEngine>
#include <QFont>
#include <QPainter>
#include <QTextItem>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

// Strictly UTF-8: Qt's decoder replaces nothing and gives the same bytes back.
bool IsStrictUtf8(const std::string& text)
{
    // The length is passed so that a zero byte inside the text does not end the decoding early.
    const QString decoded = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    // A lone E7 byte decodes to the replacement character and fails. A text that really holds that
    // character fails as well, as the two cannot be told apart here.
    return !decoded.contains(QChar::ReplacementCharacter) && decoded.toStdString() == text;
}

QByteArray Repeat(const char* bytes, int count)
{
    // The count is of sequences, not bytes: the two bytes D0 96 repeated 64 times give 128 bytes
    // but 64 letters.
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += bytes;
    return text;
}

QByteArray Header(const QByteArray& station)
{
    // Only the first two lines of a configuration. The channel counts promise one analog and one
    // status channel, which Rest must supply after it.
    return station + ",D,1999\r\n2,1A,1D\r\n";
}

QByteArray Rest(const QByteArray& analogName, const QByteArray& unit = "A")
{
    // The rate line of 1600 Hz up to sample 5 fits kDat, whose five stamps lie 625 us apart. Names
    // go in as raw bytes, so a comma in one would shift the fields.
    return "1," + analogName + ",,," + unit + ",2,0,0,-9,9,1,1,P\r\n1,Trip,,,0\r\n50\r\n1\r\n1600,5\r\n"
        + "01/02/2020,10:00:00.000000\r\n01/02/2020,10:00:00.001250\r\nASCII\r\n1\r\n";
}

TEST(ComtradeText, NamesInOtherCharacterSetsBecomeUtf8)
{
    ScopedFakeHost host;
    // Station in Latin-1, device id in cp1251, the analog channel in GBK, its unit a Latin-1 "µA",
    // the status channel's circuit cut inside a UTF-8 character.
    Pair pair("Esta\xE7\xE3o 1,\xD0\xC7\xC0,1999\r\n2,1A,1D\r\n"
              "1,\xB5\xE7\xC1\xF7,,,\xB5" "A,2,0,0,-9,9,1,1,P\r\n1,Trip,,Bay \xE2\x82,0\r\n50\r\n1\r\n1600,5\r\n"
              "01/02/2020,10:00:00.000000\r\n01/02/2020,10:00:00.001250\r\nASCII\r\n1\r\n",
              kDat);
    CRecorder recorder;
    ASSERT_TRUE(Load(recorder, pair.cfg, pair.dat));
    const CRecordConfig& c = recorder.Record()->config;
    // One text for each kind of damage. In D0 C7 C0 no byte is followed by a valid continuation,
    // so each becomes its own Latin-1 letter. The circuit ends in E2 82 with the third byte gone;
    // the expected U+2080 is E2 82 80, the missing bits taken as zero.
    const std::string texts[] = {c.header.stationName, c.header.deviceId, c.channels.Channel(0)->name,
                                 c.channels.Channel(0)->unit, c.channels.Channel(1)->circuit};
    // Bytes that begin no sequence read as Latin-1; a cut sequence is completed.
    const std::string expected[] = {"Esta\u00E7\u00E3o 1", "\u00D0\u00C7\u00C0", "\u00B5\u00E7\u00C1\u00F7",
                                    "\u00B5" "A", "Bay \u2080"};
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        EXPECT_EQ(texts[i], expected[i]) << i;
        // Checked apart from the comparison so that a failure tells whether the result is merely
        // another text or not UTF-8 at all.
        EXPECT_TRUE(IsStrictUtf8(texts[i])) << i;
    }
    // The conversion is silent: odd bytes in names are no reason to bother the user.
    EXPECT_TRUE(host.Messages().empty());
}

TEST(ComtradeText, NameLimitsCountCharacters)
{
    // Rows sit on both sides of each limit: 64 for the station, 128 for a channel name and 32 for
    // a unit. UTF-8 rows at the limit take twice as many bytes in the file and must still open.
    const struct {
        const char* what;
        QByteArray cfg;
        bool loads;
        std::vector<std::string> messages;
        // The two names not under test add one each: 64 + "I" + "A" gives 66, and "S" + 128 + "A"
        // gives 130. Refused rows hold 0, which is not compared.
        std::size_t characters;  // of the station, the channel name and the unit together
    } cases[] = {
        {"station of 64 Latin-1 letters", Header(Repeat("\xE9", 64)) + Rest("I"), true, {}, 66},
        {"station of 65 Latin-1 letters", Header(Repeat("\xE9", 65)) + Rest("I"), false,
         {"Illegal COMTRADE station name"}, 0},
        {"station of 64 UTF-8 letters", Header(Repeat("\xD0\x96", 64)) + Rest("I"), true, {}, 66},
        {"channel of 128 UTF-8 letters", Header("S") + Rest(Repeat("\xD0\x96", 128)), true, {}, 130},
        {"channel of 129 Latin-1 letters", Header("S") + Rest(Repeat("\xE9", 129)), false,
         {"Analog channel read error!"}, 0},
        {"unit of 32 Latin-1 letters", Header("S") + Rest("I", Repeat("\xB5", 32)), true, {}, 34},
        {"unit of 33 letters", Header("S") + Rest("I", Repeat("u", 33)), false, {"Analog channel read error!"}, 0},
    };
    for (const auto& c : cases) {
        ScopedFakeHost host;
        Pair pair(c.cfg, kDat);
        CRecorder recorder;
        ASSERT_EQ(Load(recorder, pair.cfg, pair.dat), c.loads) << c.what;
        EXPECT_EQ(Texts(host), c.messages) << c.what;
        if (c.loads) {
            const CRecordConfig& config = recorder.Record()->config;
            // Counts characters, since 64 letters of E9 become 128 bytes once held as UTF-8.
            EXPECT_EQ(Utf8CharCount(config.header.stationName) + Utf8CharCount(config.channels.Channel(0)->name)
                          + Utf8CharCount(config.channels.Channel(0)->unit),
                      c.characters)
                << c.what;
        }
    }
}

TEST(ComtradeText, NamesWithCommasAndEscapesSurviveSaveAndReload)
{
    ScopedFakeHost host;
    Pair pair(Cfg1999("1\r\n1600,5\r\n"), kDat);
    CRecorder recorder;
    ASSERT_TRUE(Load(recorder, pair.cfg, pair.dat));
    CRecordConfig& c = recorder.Record()->config;
    // The names are set in the model after loading, so the first file needs no escapes. They mix
    // real commas with texts that already look like escapes, which a careless reader would turn
    // into commas on reload.
    c.header.stationName = "Bay, 2";
    c.header.deviceId = "Relay $2C $24 $";
    c.channels.Channel(0)->name = "I,L1";
    c.channels.Channel(0)->unit = "k,A";
    c.channels.Channel(0)->circuit = "$$2C,";
    c.channels.Channel(1)->name = "Trip, stage 2";
    // The same names go through both forms SaveFiles can write; its last argument is true only for
    // the .cfg name.
    for (const char* names : {"c.cfg", "own.zrc"}) {
        TempFolder out;
        const QString cfg = out.File(names);
        ASSERT_TRUE(recorder.SaveFiles(cfg, out.File("data"), nullptr, QString(names).endsWith(".cfg")));
        // A fresh recorder, so the names can only come from the saved file.
        CRecorder again;
        ASSERT_TRUE(Load(again, cfg, out.File("data"))) << names;
        const CRecordConfig& r = again.Record()->config;
        EXPECT_EQ(r.header.stationName, "Bay, 2");
        EXPECT_EQ(r.header.deviceId, "Relay $2C $24 $");
        EXPECT_EQ(r.channels.Channel(0)->name, "I,L1");
        EXPECT_EQ(r.channels.Channel(0)->unit, "k,A");
        EXPECT_EQ(r.channels.Channel(0)->circuit, "$$2C,");
        EXPECT_EQ(r.channels.Channel(1)->name, "Trip, stage 2");
        // Every field stays one field for other readers.
        EXPECT_TRUE(ReadAll(cfg).contains("\r\n1,I$2CL1,,$$242C$2C,k$2CA,"));
    }
    EXPECT_TRUE(host.Messages().empty());
}

// Sets the time zone for a test and restores it.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone)
    {
        // Copied before setenv, which may overwrite the storage that getenv points to.
        if (const char* old = std::getenv("TZ"))
            m_old = old;
        setenv("TZ", zone, 1);
        // Makes the C library take up the new zone; changing the variable alone need not affect
        // conversions already set up.
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (m_old.empty())
            unsetenv("TZ");
        else
            setenv("TZ", m_old.c_str(), 1);
        // Needed after either branch, or the test's zone could stay in force for later tests in
        // the process.
        tzset();
    }
    // A copy would restore the zone a second time, and possibly too early.
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::string m_old;
};

TEST(ComtradeText, TimesInsideADaylightSavingChangeStayAsWritten)
{
    // Eastern European rules: clocks go from 03:00 to 04:00 on the last Sunday of March and from
    // 04:00 back to 03:00 on the last Sunday of October.
    ScopedTimeZone zone("EET-2EEST,M3.5.0/3,M10.5.0/4");
    // On 29 March the clock never shows 03:30. On 25 October the hour from 03:00 to 04:00 comes
    // twice, and the trigger falls just past its end. A conversion through local time could move
    // either by an hour, so text, file stamp and saved lines must all match what was written.
    const struct {
        const char* start;
        const char* trigger;
        const char* stamp;
    } cases[] = {
        {"29/03/2020,03:30:00.000000", "29/03/2020,03:30:00.001250", "29-03-2020_03-30-00"},  // a lost hour
        {"25/10/2020,03:59:59.999000", "25/10/2020,04:00:00.000250", "25-10-2020_03-59-59"},  // twice over
    };
    for (const auto& c : cases) {
        ScopedFakeHost host;
        QByteArray cfg = Cfg1999("1\r\n1600,5\r\n");
        cfg.replace("01/02/2020,10:00:00.000000", c.start).replace("01/02/2020,10:00:00.001250", c.trigger);
        Pair pair(cfg, kDat);
        CRecorder recorder;
        ASSERT_TRUE(Load(recorder, pair.cfg, pair.dat)) << c.start;
        const CRecordConfig& config = recorder.Record()->config;
        EXPECT_EQ(config.startTime.Format(), c.start);
        EXPECT_EQ(config.triggerTime.Format(), c.trigger);
        EXPECT_EQ(config.startTime.FormatFileStamp(), Utf8ToUtf16(c.stamp));
        // Both triggers come 1250 us after the start, and 1250 / 625 is 2. An hour gained or lost
        // between the two times would break this.
        EXPECT_EQ(config.sampling.TriggerIndex(), 2) << c.start;
        TempFolder out;
        ASSERT_TRUE(recorder.SaveFiles(out.File("s.cfg"), out.File("s.dat"), nullptr, true));
        const QByteArray saved = ReadAll(out.File("s.cfg"));
        // The surrounding line breaks make both times match as whole lines, in the order start,
        // then trigger.
        EXPECT_TRUE(saved.contains(QByteArray("\r\n") + c.start + "\r\n" + c.trigger + "\r\n")) << saved.toStdString();
    }
}

// A paint device that keeps the texts drawn on it.
class TextRecorder : public QPaintDevice {
public:
    QPaintEngine* paintEngine() const override { return &m_engine; }
    // In the order drawn, which the caption test relies on.
    const QStringList& Texts() const { return m_engine.texts; }

protected:
    // QPainter and the font code ask the device for its size and resolution, so these need
    // plausible values other than zero.
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
        case PdmHeight:
            return 1000;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            // Qt expects this ratio multiplied by its fixed scale, so a ratio of 1 is the scale
            // itself.
            return static_cast<int>(devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    struct Engine : QPaintEngine {
        // QPainter refuses to start on a device whose engine returns false here.
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        // Keeps the text of each item instead of drawing it; the base class would turn it into
        // paths and the words would be lost.
        void drawTextItem(const QPointF&, const QTextItem& item) override { texts.append(item.text()); }
        Type type() const override { return User; }
        QStringList texts;
    };
    // Mutable because paintEngine is const but must hand out a pointer through which the engine is
    // changed.
    mutable Engine m_engine;
};

TEST(ComtradeText, TheCaptionLeavesOutATimeThatIsNotValid)
{
    // An invalid time keeps its label with nothing after it and leaves the other time alone. In
    // the last row the first line has no year, so the file is of the 1991 form with the month
    // first: 02/01/95 is 1 February, shown as 01/02/1995.
    const struct {
        const char* what;
        QByteArray cfg;
        const char* start;
        const char* trigger;
    } cases[] = {
        {"both valid", Cfg1999("1\r\n1600,5\r\n"), "START TIME: 01/02/2020,10:00:00.000000",
         "TRIG TIME: 01/02/2020,10:00:00.001250"},
        {"the 31st of February", Cfg1999("1\r\n1600,5\r\n").replace("01/02/2020,10:00:00.000000", "31/02/2020,10:00:00.000000"),
         "START TIME: ", "TRIG TIME: 01/02/2020,10:00:00.001250"},
        {"hour 24", Cfg1999("1\r\n1600,5\r\n").replace("01/02/2020,10:00:00.001250", "01/02/2020,24:00:00.001250"),
         "START TIME: 01/02/2020,10:00:00.000000", "TRIG TIME: "},
        {"a 1991 time without its clock", "S,D\r\n2,1A,1D\r\n1,I,,,A,2,0,0,-9,9\r\n1,EN,1\r\n50\r\n1\r\n1600,5\r\n"
                                          "02/01/95\r\n02/01/95,10:00:00.001250\r\nASCII\r\n",
         "START TIME: ", "TRIG TIME: 01/02/1995,10:00:00.001250"},
    };
    for (const auto& c : cases) {
        ScopedFakeHost host;
        Pair pair(c.cfg, kDat);
        CRecorder recorder;
        // An unreadable time must not refuse the record; only the caption shows the gap.
        ASSERT_TRUE(Load(recorder, pair.cfg, pair.dat)) << c.what;
        TextRecorder device;
        QPainter painter(&device);
        recorder.DrawCaption(painter, QFont(), QFont(), 20);
        painter.end();
        const QStringList expected = {"DISTURBANCE RECORD from D", "S", c.start, c.trigger};
        // Whole lists are compared, so an extra line, a missing one or another order fails too.
        EXPECT_EQ(device.Texts(), expected) << c.what;
    }
}

} // namespace
