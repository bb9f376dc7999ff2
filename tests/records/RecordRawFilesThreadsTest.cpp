// Raw record pairs: the relay's info and data replies kept as text files.

#include "RecordRelayTestSupport.h"

#include <QFile>

namespace {

// Fetches a record's info and data replies over TCP, writes them to two temporary files and loads
// the pair through the recorder. A whole pair has to give the record the relay holds, while a
// damaged one has to be refused without touching the record loaded before. Start must come first,
// since Replies sends its commands on the port that Start opens.
class RecordRawFilesThreads : public RecordRelayTest {
protected:
    // The relay's two replies to the record's commands, as text with CR LF.
    std::pair<std::string, std::string> Replies(int position)
    {
        std::string info, data;
        EXPECT_EQ(tcp.Transact("g DrInfo[" + std::to_string(position) + "]", &info, kStandardPrompt, true, nullptr),
                  kTransactDone);
        EXPECT_EQ(tcp.Transact("g DrData[" + std::to_string(position) + "]", &data, kStandardPrompt, true, nullptr),
                  kTransactDone);
        // The reply texts come without their last line end, so it is added here to close the last
        // line of each file.
        return {info + "\r\n", data + "\r\n"};
    }
    QString Write(const std::string& name, const std::string& text)
    {
        const QString path = temp.File(QString::fromStdString(name));
        // The local file is flushed and closed on return, before Load opens the same path to read.
        // WriteOnly also empties an older file, so a shorter text leaves no tail of the one
        // before.
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.data(), static_cast<qint64>(text.size()));
        return path;
    }
    bool Load(const std::string& info, const std::string& data)
    {
        QFile infoFile(Write("record.dri", info));
        QFile dataFile(Write("record.drd", data));
        EXPECT_TRUE(infoFile.open(QIODevice::ReadOnly) && dataFile.open(QIODevice::ReadOnly));
        return recorder.LoadRawFiles(infoFile, dataFile, &dlg);
    }
};

TEST_F(RecordRawFilesThreads, TheSavedRepliesOpenToTheRecordTheRelayHolds)
{
    Start(RelayLine::Tcp);
    for (int position = 0; position < 3; ++position) {
        SCOPED_TRACE("position " + std::to_string(position));
        const auto [info, data] = Replies(position);
        ASSERT_TRUE(Load(info, data)) << ::testing::PrintToString(Log());
        EXPECT_TRUE(recorder.IsLoaded());
        EXPECT_FALSE(recorder.IsSaved());
        ExpectSameRecord(*recorder.Record(), Stored(position));
    }
}

// A pair that is refused leaves the record that was loaded before.
TEST_F(RecordRawFilesThreads, ARefusedPairLeavesTheRecordAsItWas)
{
    Start(RelayLine::Tcp);
    const auto [info, data] = Replies(2);
    const std::string noEnd = info.substr(0, info.find("[END]"));
    // Searching from the end finds the line of sample 120, the last one, even if "120 " also
    // occurs among earlier values. The data then stops after sample 119.
    const std::string shortData = data.substr(0, data.rfind("120 "));
    std::string longLine = data;
    // The blanks go to the end of the first line, so its values stay right and only its length is
    // wrong.
    longLine.insert(longLine.find("\r\n"), std::string(4100, ' '));
    std::string noLineEnd = info;
    noLineEnd.insert(noLineEnd.find("[Trigger]"), std::string(5000, 'x'));
    struct Case {
        const char* what;
        std::string info;
        std::string data;
    } const cases[] = {
        {"info without [END]", noEnd, data},
        {"data that ends before the last sample", info, shortData},
        {"a data line longer than the read size", info, longLine},
        {"an info line longer than the read size", noLineEnd, data},
        {"no data", info, ""},
    };
    ASSERT_TRUE(Load(info, data)) << ::testing::PrintToString(Log());
    const CDistRecord* loaded = recorder.Record();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(Load(c.info, c.data));
        // The same pointer shows that the record was not replaced; the comparison after the loop
        // shows that its contents were not changed in place either.
        EXPECT_EQ(recorder.Record(), loaded);
        EXPECT_TRUE(recorder.IsLoaded());
    }
    ExpectSameRecord(*recorder.Record(), Stored(2));
}

// A data file that cannot hold the samples its info announces is refused before they are allocated.
TEST_F(RecordRawFilesThreads, ASampleCountTheDataCannotHoldIsRefused)
{
    Start(RelayLine::Tcp);
    auto [info, data] = Replies(2);
    // "ChnSize 120" is 11 characters long. 256000 is a count the info parser accepts, so the
    // refusal has to come from comparing it with the data.
    info.replace(info.find("ChnSize 120"), 11, "ChnSize 256000");
    EXPECT_FALSE(Load(info, data));
    ASSERT_EQ(host.Messages().size(), 1u);
    EXPECT_EQ(host.Messages().front().text, "Incorrect sample count!");
    EXPECT_EQ(recorder.Record(), nullptr);
}

} // namespace
