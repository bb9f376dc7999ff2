// A relay whose type-4 group is not shaped as a matrix: the connect reads it as far as it goes and
// the rest of the model with it, and the progress window says what was wrong.

#include "OutputMatrixTestSupport.h"

#include "platform/PainterCanvas.h"

#include <gtest/gtest.h>

namespace {

// `matrixItems` are the items of the group the type-4 group names; "Prot" comes after it.
std::string OddMatrixRelay(const std::string& matrixItems)
{
    return R"({
  "identity": ["ZOLT 830 Bay relay", "Firmware V8.0.1"],
  "prompt": "plain",
  "items": [
    {"name": "DeviceName", "description": "Name", "access": "R", "range": "STRING", "length": 20, "values": ["Bay"]},
    {"name": "pwd", "description": "Password", "access": "W", "range": "STRING", "length": 8, "values": ["****"]},
    {"name": "Info", "description": "Version", "access": "R", "range": "RANGE 0 9", "values": ["1"]},
    {"name": "Masks", "description": "In use", "access": "R", "range": "RANGE 0 65535", "values": ["3", "1"]},
    {"name": "Trip1", "description": "Trip output 1", "access": "R CoW", "range": "ENUM Off On", "values": ["On"]},
    {"name": "Trip2", "description": "Trip output 2", "access": "R CoW", "range": "ENUM Off On", "values": ["Off"]},
    {"name": "Trip3", "description": "Trip output 3", "access": "R CoW", "range": "ENUM Off On", "values": ["Off"]},
    {"name": "OMC_S1", "description": "Start 1", "access": "R CoW", "range": "RANGE 0 65535", "values": ["1", "0", "0", "0"]},
    {"name": "Pickup", "description": "Pick-up of stage 1", "access": "R CoW", "range": "RANGE 0 100", "values": ["42"]}
  ],
  "groups": [
    {"name": "Ident", "title": "Identification", "items": ["DeviceName", "2", "pwd"]},
    {"name": "Matrix", "title": "Output matrix", "type": 4, "info": ["4", "Odd"], "items": []},
    {"name": "Odd", "title": "Odd matrix", "menu": false, "items": [)" +
           matrixItems + R"(]},
    {"name": "Prot", "title": "Protection", "items": ["Pickup"]}
  ]
})";
}

using OutputMatrixShapeThreads = MatrixRelayTest;

TEST_F(OutputMatrixShapeThreads, AnOddMatrixIsReadAsItsItemsAndTheRestOfTheModelWithIt)
{
    struct Case {
        const char* items;
        bool shaped;         // read as a matrix, its rows from OMC_S1
        const char* told;    // in the progress window
    } const cases[] = {
        // No connection rows: item 2's value "Off" is no output list.
        {R"("Trip1", "Trip2", "Trip3")", false, "Output matrix Odd: no connection rows (OMC_...) after its output list"},
        // Rows, but the output list names what the relay refuses to describe.
        {R"("Info", "Masks", "Trip3", "Trip1", "OMC_S1")", true,
         "Output matrix Odd: the list Trip3 names items the relay does not know"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.items);
        tcp.Close();
        relay.reset();
        StartRelay(OddMatrixRelay(c.items));
        ASSERT_TRUE(OpenTcp());
        dlg.ClearLog();
        CDevice device;
        COutputMatrixGroup* matrix = ReadModel(device);
        ASSERT_NE(matrix, nullptr);
        // Nothing the relay refused is left as a failure of the connection.
        EXPECT_FALSE(tcp.HasFailed());
        const std::vector<std::string> log = Log();
        EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.starts_with(c.told); }))
            << ::testing::PrintToString(log);
        EXPECT_EQ(matrix->HasMatrixShape(), c.shaped);
        EXPECT_EQ(matrix->GetOutputList(), nullptr);
        EXPECT_EQ(matrix->GetColumnList(), nullptr);
        ExpectMatchesRelay(*matrix);
        // Without rows its page is the plain page of its items; with rows, the matrix page.
        platform::CBitmap picture(480, 200);
        platform::CPainterCanvas dc(picture);
        PageViewState view;
        PageContext page{dc, view};
        EXPECT_TRUE(matrix->Draw(page));
        EXPECT_EQ(view.pageKind, c.shaped ? COutputMatrixGroup::kMatrixType : kGroupTypePlain);
        const CParamGroup* prot = device.FindGroup("Prot");
        ASSERT_NE(prot, nullptr);
        ASSERT_EQ(prot->GetItemCount(), 1);
        EXPECT_EQ(prot->GetParam(0)->GetDescription(), "Pick-up of stage 1");
        EXPECT_EQ(prot->GetParam(0)->GetValueList().GetText(), u"42");
    }
}

} // namespace
