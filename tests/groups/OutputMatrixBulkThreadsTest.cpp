// The whole-matrix reply line by line: a small relay answers "g OutputMatrix[1]" with the text a
// case gives, and the group's rows show what was taken, what was left to be read on its own,
// and what the user was told.

#include "OutputMatrixTestSupport.h"

#include <gtest/gtest.h>

#include <mutex>

namespace {

// Items 0 to 3, then the rows at positions 4 to 10.
constexpr const char* kSmallMatrix = R"({
  "identity": ["ZOLT 830 Bay relay", "Firmware V8.0.1"],
  "prompt": "plain",
  "getWithoutIndex": "allElements",
  "items": [
    {"name": "DeviceName", "description": "Name", "access": "R", "range": "STRING", "length": 20, "values": ["Bay"]},
    {"name": "pwd", "description": "Password", "access": "W", "range": "STRING", "length": 8, "values": ["****"]},
    {"name": "LCDButtons", "description": "Buttons", "access": "R W", "range": "RANGE 0 1", "values": ["0"]},
    {"name": "Info", "description": "Version", "access": "R", "range": "RANGE 0 9", "values": ["1"]},
    {"name": "Masks", "description": "In use", "access": "R", "range": "RANGE 0 65535", "values": ["3", "1"]},
    {"name": "Outs", "description": "Outputs", "access": "R", "range": "LIST", "values": ["T1", "T2", "1", "L1"]},
    {"name": "Cols", "description": "Columns", "access": "R", "range": "LIST", "values": ["C1"]},
    {"name": "T1", "description": "Trip 1", "access": "R", "range": "RANGE 0 1", "values": ["0"]},
    {"name": "T2", "description": "Trip 2", "access": "R", "range": "RANGE 0 1", "values": ["0"]},
    {"name": "L1", "description": "LED 1", "access": "R", "range": "RANGE 0 1", "values": ["0"]},
    {"name": "C1", "description": "Column 1", "access": "R", "range": "RANGE 0 1", "values": ["0"]},
    {"name": "OMC_S1", "description": "Start 1", "access": "R CoW", "range": "RANGE 0 65535", "values": ["0", "0", "0", "0"]},
    {"name": "OMC_S2", "description": "Start 2", "access": "R CoW", "range": "RANGE 0 65535", "values": ["0", "0", "0", "0"]},
    {"name": "OMC_S3", "description": "Start 3", "access": "R CoW", "range": "RANGE 0 65535", "values": ["0", "0", "0", "0"]},
    {"name": "OMC_S4", "description": "Start 4", "access": "R CoW", "range": "RANGE 0 65535", "values": ["0", "0", "0", "0"]},
    {"name": "OMC_T4", "description": "Trip 4", "access": "R CoW", "range": "RANGE 0 65535", "values": ["0", "0", "0", "0"]},
    {"name": "OMC_U1", "description": "Unit 1 alarm", "access": "R CoW", "range": "RANGE 0 65535", "values": ["0", "0", "0", "0"]},
    {"name": "OMC_T5", "description": "Trip 5", "access": "R CoW", "range": "RANGE 0 65535", "values": ["0", "0", "0", "0"]}
  ],
  "groups": [
    {"name": "Ident", "title": "Identification", "items": ["DeviceName", "2", "pwd", "LCDButtons"]},
    {"name": "Matrix", "title": "Output matrix", "type": 4, "info": ["4", "OutputMatrix"], "items": []},
    {"name": "OutputMatrix", "title": "Output matrix", "menu": false,
     "items": ["Info", "Masks", "Outs", "Cols", "OMC_S1", "OMC_S2", "OMC_S3", "OMC_S4", "OMC_T4", "OMC_U1",
               "OMC_T5"]}
  ]
})";

// Stands for items 0 to 3, one name per line with no tab. Each case's reply starts with it, so
// these four lines count towards the length of the reply: with four row lines and one more the
// total is nine, which the first case expects to be refused.
const std::string kHead = "Info\nMasks\nOuts\nCols\n";

// The reply a case gives; empty: the relay's own.
class ScriptedReply {
public:
    // The text comes by value and is moved in under the lock, so the relay's handler, which may
    // run on another thread, sees either the old reply or the new one whole.
    void Set(std::string text)
    {
        std::lock_guard lock(m_mutex);
        m_text = std::move(text);
    }
    // Returns a copy made under the lock; the handler can then split it into lines without holding
    // the mutex.
    std::string Get() const
    {
        std::lock_guard lock(m_mutex);
        return m_text;
    }

private:
    mutable std::mutex m_mutex;
    std::string m_text;
};

// One row as it should stand after the read. The values are the full text of the value list,
// elements joined by CR LF, so a row of four elements needs all four even where the reply gave
// one.
struct RowExpectation {
    const char* row;
    const char* description;
    const char16_t* values;
};

// Adds a scripted answer to the relay fixture. The command handler reaches the script through the
// fixture's own pointer, so the script has to live as long as the relay can still be asked.
class OutputMatrixBulkThreads : public MatrixRelayTest {
protected:
    void StartSmallRelay()
    {
        StartRelay(kSmallMatrix, [this](sim::CCommandTable& table) {
            // The handler is copied out before the new one is registered under the same name; the
            // new one falls back on this copy. The table must already hold a "g" command, because
            // the result is dereferenced unchecked.
            const sim::CommandHandler before = *table.Find("g");
            table.Add("g", [this, before](sim::CCommandContext& command) {
                // Fetched once per command, so the test for empty and the splitting below work on
                // the same text.
                const std::string text = reply.Get();
                // Other questions, and this one while no script is set, get the relay's normal
                // answer. That is what lets the model be read first through the same connection.
                if (command.Arguments() != "OutputMatrix[1]" || text.empty())
                    return before(command);
                // Sends one line per newline and leaves out the newline itself: "Info\nMasks\n"
                // gives "Info" and "Masks". Text behind the last newline is not sent, so a
                // scripted reply has to end with one.
                std::size_t start = 0;
                for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
                    command.AddLine(text.substr(start, end - start));
            });
        });
        ASSERT_TRUE(OpenTcp());
    }

    // Every row as the case starts: description "old", four zeros, as read.
    void ResetRows(COutputMatrixGroup& matrix)
    {
        // Starts at the first connection row, so the four leading items keep what the model read
        // gave them.
        for (int i = matrix.FindFirstConnection(); i < matrix.GetItemCount(); ++i) {
            CParameter& row = *matrix.GetParam(i);
            row.SetDescription("old");
            row.GetValueList().SetText(u"0\r\n0\r\n0\r\n0");
            // With the device values equal to the shown ones the row holds no unsaved edit, and an
            // edit made by an earlier case cannot affect the next.
            row.GetDeviceValueList().Assign(row.GetValueList());
        }
    }

    ScriptedReply reply;
};

} // namespace

// The model is read once and serves all cases. Each case resets the rows, scripts a reply, runs
// the read and then compares the result, the rows, the missed rows and what the user was shown.
TEST_F(OutputMatrixBulkThreads, LinesTakenReferencedOrLeftToBeRead)
{
    StartSmallRelay();
    CDevice device;
    COutputMatrixGroup* matrix = ReadModel(device);
    ASSERT_NE(matrix, nullptr);
    // Four leading items and seven connection rows. The lists of missed rows below count on
    // exactly these seven.
    ASSERT_EQ(matrix->GetItemCount(), 11);

    // One value per line, while the rows hold four elements: the line for OMC_S2 ends as 2, 0, 0,
    // 0.
    const std::string rows = "OMC_S1\tStart 1\t1\nOMC_S2\tStart 2\t2\nOMC_S3\tStart 3\t3\nOMC_S4\tStart 4\t4\n";
    // The last two rows before OMC_T5, which makes them the targets of the back references. Reply
    // values are hexadecimal, so A to D are expected as 10 to 13. In "@2n5" two back is OMC_T4,
    // whose digit becomes 5: OMC_T5.
    const std::string tail = "OMC_T4\tTrip 4\t1\t2\t3\t4\nOMC_U1\tUnit 1 alarm\tA\tB\tC\tD\n";
    // One byte more than the longest text that is taken. The values on the same line must still
    // arrive.
    const std::string longText(220, 'x');
    // A result of 0 does not mean untouched rows: the case with the one-tab line expects OMC_S1 to
    // keep its new text and values. Rows not named in a case are not compared.
    const struct {
        const char* what;
        std::string reply;
        int result;
        std::vector<RowExpectation> rows;
        std::vector<std::string> missed;
        std::string unknown;              // the names of the one message 36
        std::vector<std::string> messages; // plain messages, in order
        bool edited = false;              // a row holds an unsaved edit, only-if-unchanged asked
    } cases[] = {
        {"nine lines are no matrix", kHead + rows + "OMC_T4\tTrip 4\t1\n", 0,
         {{"OMC_S1", "old", u"0\r\n0\r\n0\r\n0"}}, {}, "", {}},
        {"a line with one tab ends the read; the lines before it stay applied",
         kHead + "OMC_S1\tStart 1\t5\t6\nOMC_S2\tStart 2\n" + rows + tail, 0,
         {{"OMC_S1", "Start 1", u"5\r\n6\r\n0\r\n0"}, {"OMC_S3", "old", u"0\r\n0\r\n0\r\n0"}}, {}, "", {}},
        {"three back references: the name two back, the text and values one back, digits 5",
         kHead + rows + tail + "@2n5\t@1n5\t@1n5\n", 1,
         {{"OMC_T5", "Unit 5 alarm", u"10\r\n11\r\n12\r\n13"}, {"OMC_S4", "Start 4", u"4\r\n0\r\n0\r\n0"}}, {}, "",
         {}},
        {"an unknown name is skipped; rows without a line are left to be read",
         kHead + "OMC_Nope\tx\t1\n" + rows.substr(rows.find("OMC_S2")) + tail, 1,
         {{"OMC_S1", "old", u"0\r\n0\r\n0\r\n0"}, {"OMC_S2", "Start 2", u"2\r\n0\r\n0\r\n0"}}, {"OMC_S1", "OMC_T5"},
         "OMC_Nope", {}},
        {"a reference to a row this read skipped does not copy its old data",
         kHead + "OMC_S1\tStart 1\t1\nOMC_Nope\tx\t1\nOMC_S3\t@1\t@1\nOMC_S4\tStart 4\t4\n" + tail +
             "OMC_T5\tTrip 5\t5\n",
         1, {{"OMC_S3", "old", u"0\r\n0\r\n0\r\n0"}}, {"OMC_S2", "OMC_S3"}, "OMC_Nope", {}},
        {"a name reference to an item the group lacks", kHead + rows + tail + "@1n9\tx\t1\n", 1, {}, {"OMC_T5"},
         "OMC_U9", {"Cannot find signal"}},
        {"a values reference that names no item", kHead + "OMC_S1\tStart 1\t@9\n" + rows.substr(rows.find("OMC_S2")) +
             tail + "OMC_T5\tTrip 5\t5\n",
         1, {{"OMC_S1", "old", u"0\r\n0\r\n0\r\n0"}}, {"OMC_S1"}, "", {"Linked value error"}},
        {"a text over 219 bytes gives no description",
         kHead + rows + tail + "OMC_T5\t" + longText + "\t7\n", 1, {{"OMC_T5", "", u"7\r\n0\r\n0\r\n0"}}, {}, "", {}},
        {"only if unchanged: an edit keeps the reply out", kHead + rows + tail + "OMC_T5\tTrip 5\t5\n", 0,
         {{"OMC_S2", "old", u"0\r\n9\r\n0\r\n0"}}, {}, "", {}, true},
    };
    // The device, the connection and the host are shared by the cases, so rows are reset and
    // message counts taken afresh in each round.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ResetRows(*matrix);
        if (c.edited) {
            // The level is changed before the edit and put back at the end of the round. Element 1
            // then differs from the device value, and the expected text 0, 9, 0, 0 shows that the
            // edit survived.
            CParameter& edited = *matrix->FindRowByName("OMC_S2");
            edited.SetRequiredLevel(kAccessOperator);
            Edit(edited, 1, u"9");
        }
        reply.Set(c.reply);
        // The host keeps adding to its lists, so the sizes before the read mark where this case's
        // entries begin.
        const std::size_t questions = host.PreparedQuestions().size();
        const std::size_t messages = host.Messages().size();
        EXPECT_EQ(matrix->ReadOutputMatrix(&tcp, &dlg, false, c.edited), c.result);
        for (const RowExpectation& row : c.rows) {
            SCOPED_TRACE(row.row);
            EXPECT_EQ(matrix->FindRowByName(row.row)->GetDescription(), row.description);
            EXPECT_EQ(matrix->FindRowByName(row.row)->GetValueList().GetText(), row.values);
        }
        // Compared as an ordered list, so the rows must also come in the group's order.
        std::vector<std::string> missed;
        for (const CParameter* row : matrix->RowsMissedByBulk())
            missed.push_back(row->GetName());
        EXPECT_EQ(missed, c.missed);
        const std::vector<MessageBoxContent> asked = host.PreparedQuestions();
        // Unknown names lead to one question at most for a read. The check is fatal because the
        // last entry is used next.
        ASSERT_EQ(asked.size(), questions + (c.unknown.empty() ? 0 : 1));
        if (!c.unknown.empty()) {
            EXPECT_EQ(asked.back().lines[2], Utf8ToUtf16(c.unknown));
        }
        // Only messages added since the count was taken, in the order shown.
        std::vector<std::string> shown;
        for (std::size_t i = messages; i < host.Messages().size(); ++i)
            shown.push_back(host.Messages()[i].text);
        EXPECT_EQ(shown, c.messages);
        // Leaves the row as the model had it, so the cases do not depend on their order in the
        // table.
        if (c.edited)
            matrix->FindRowByName("OMC_S2")->SetRequiredLevel(kAccessReadOnly);
    }
}
