// The output matrix in a settings document (saved and opened again, its sub-group records) and
// in an old archive built by hand.

#include "DocumentTestSupport.h"
#include "OutputMatrixTestSupport.h"

#include "../model/PageFixtures.h"

#include "comm/AccessState.h"
#include "shell/ArchiveReader.h"
#include "shell/SettingsTextFile.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace {

// Gives null when the group found is of another class, so callers check before use. The pointer
// belongs to the device and ends with it.
COutputMatrixGroup* MatrixOf(const CDevice& device)
{
    return dynamic_cast<COutputMatrixGroup*>(device.FindGroupByType(COutputMatrixGroup::kMatrixType));
}

// Adds nothing to the relay fixture; it only gives these tests a suite name of their own.
class OutputMatrixDocumentThreads : public MatrixRelayTest {};

} // namespace

TEST_F(OutputMatrixDocumentThreads, SavedAndOpenedAgainEqual)
{
    StartMatrixRelay("matrix-12.json");
    CDevice device;
    COutputMatrixGroup* matrix = ReadModel(device);
    ASSERT_NE(matrix, nullptr);
    // The whole device is written, so the count of sub-group records below covers all its groups
    // and not the matrix alone.
    const QByteArray bytes = WriteDocument([&](CSettingsTextFile& file) {
        return device.SaveDeviceToDocument(file, nullptr);
    });
    // One record each for the output list and the column list. The leading blanks are part of the
    // searched text, so a changed indent fails here too.
    EXPECT_EQ(bytes.count("     SUBGROUP:"), 2);
    // Neither of the two results checked for below, so a call that left it unset would show.
    int result = -1;
    const std::unique_ptr<CDevice> opened = OpenDocument(bytes, result);
    EXPECT_EQ(result, 1);
    const COutputMatrixGroup* reopened = MatrixOf(*opened);
    ASSERT_NE(reopened, nullptr);
    // The dumps are compared as a whole, which covers the rows without naming them one by one.
    EXPECT_EQ(MatrixDump(*reopened), MatrixDump(*matrix));
    ASSERT_NE(reopened->GetOutputList(), nullptr);
    EXPECT_EQ(reopened->GetOutputList()->FindParam("L11")->Matrix().kindName, "LED");
    // The pages of types 5 and 16 come back as pages of the matrix.
    EXPECT_NE(dynamic_cast<COutputMatrixGroup*>(opened->FindGroupByType(COutputMatrixGroup::kBitsPageType)), nullptr);

    // A matrix group with a third sub-group record cannot be loaded; with two it can.
    CSubGroup extra;
    // A single item is enough to make a complete third sub-group.
    AddRow(extra, "X1", "Extra", "0");
    // Both rounds build the document the same way, so the one that loads shows that only the
    // additional record causes the refusal.
    for (const bool third : {false, true}) {
        // A device record has to come first, then the matrix with its two lists. The third list
        // follows directly, with no group record between, and so falls to the matrix. The chain
        // stops at the first write that fails.
        const QByteArray records = WriteDocument([&](CSettingsTextFile& file) {
            file.SetValueUtf8(kDocDevice, "Bay");
            return file.WriteRecord() && matrix->SaveToDocument(file) && (!third || extra.SaveToDocument(file));
        });
        EXPECT_EQ(records.count("     SUBGROUP:"), third ? 3 : 2);
        OpenDocument(records, result);
        EXPECT_EQ(result, third ? 0 : 1);
    }
}

namespace {

// The old archive as the framework writes it: little-endian words, texts behind a length byte.
struct Archive {
    // Used as a byte buffer: zero bytes are ordinary content and the size counts them.
    std::string bytes;

    // Lowest byte first: 0x0102 becomes 02 01 00 00. Returning the archive lets a record be
    // written as one chain in field order.
    Archive& Dword(uint32_t value)
    {
        for (int shift = 0; shift < 32; shift += 8)
            bytes += static_cast<char>((value >> shift) & 0xFF);
        return *this;
    }
    // The length takes a single byte, so only short texts fit. "T1" becomes 02 54 31, and an empty
    // text is one zero byte.
    Archive& Text(const std::string& text)
    {
        bytes += static_cast<char>(text.size());
        bytes += text;
        return *this;
    }
    // The fields every group and item record begins with.
    Archive& Header(const std::string& name, const std::string& description, int length, const std::string& format,
                    const std::string& values)
    {
        // The order is the layout itself, as nothing in the bytes names a field. The length goes
        // in as decimal text, not as a word.
        return Text("R").Dword(0).Text(description).Text("").Text(std::to_string(length)).Text(name).Text(format)
            .Dword(0).Text("").Text(values).Dword(0);
    }
    // The values are written twice, once within the common fields and once near the end of the
    // record.
    Archive& Item(const std::string& name, const std::string& description, int length, const std::string& values)
    {
        return Header(name, description, length, "RANGE 0 65535", values).Text("").Dword(0).Dword(0).Text(values)
            .Dword(0);
    }
    // The type also appears twice, as text among the common fields and as a word. The number of
    // items is not written here; the caller has to add it next.
    Archive& Group(const std::string& name, int32_t type)
    {
        Header(name, "Output matrix", 1, "GROUP", std::to_string(type)).Dword(static_cast<uint32_t>(type)).Dword(0);
        for (int row = 0; row < CParamGroup::kRowCount; ++row)
            Dword(0);
        return *this;
    }
};

} // namespace

TEST(OutputMatrixArchive, AnOldArchiveLoadsTheMatrixAndItsLists)
{
    // Done before the load, so that the groups of types 4 and 5 can be created as matrix groups.
    RegisterModelGroupTypes();
    RegisterOutputMatrixGroup();
    Archive archive;
    // The word 2 agrees with the two groups appended below; the counts in this archive have to
    // match what follows them.
    archive.Text("Bay").Text("Bay relay").Text("ZOLT 830").Text("830-1").Text("North").Text("Bay 1").Dword(2)
        .Text("").Text("").Text("").Dword(static_cast<uint32_t>(kAccessOperator)).Text("pwd");
    archive.Group("OutputMatrix", 4).Dword(6);
    // Mask 3 puts T1 and T2 in use, mask 1 puts L1 in use. The line "1" among the outputs
    // separates relays from LEDs.
    archive.Item("Info", "Version", 1, "1")
        .Item("Masks", "In use", 2, "3\r\n1")
        .Item("Outs", "Outputs", 4, "T1\r\nT2\r\n1\r\nL1")
        .Item("Cols", "Columns", 1, "C1")
        .Item("OMC_S1", "Start 1", 4, "1\r\n2\r\n0\r\n3")
        .Item("OMC_S2", "Start 2", 4, "0\r\n1\r\n0\r\n0");
    // The lists follow the group's items directly, each as a count and its items, without a group
    // record.
    archive.Dword(4).Item("T1", "Trip 1", 1, "0").Item("T2", "Trip 2", 1, "0").Item("1", "", 1, "").Item("L1", "LED 1", 1, "0");
    archive.Dword(1).Item("C1", "Column 1", 1, "0");
    // No items, and no lists behind them: only the matrix itself carries those.
    archive.Group("MatrixBits", 5).Dword(0);

    CDevice device;
    CArchiveReader reader(archive.bytes);
    ASSERT_TRUE(device.Serialize(reader, nullptr)) << reader.DescribeError();
    // Nothing left over means that reader and archive agree on every field's size.
    EXPECT_EQ(reader.Remaining(), 0u);
    COutputMatrixGroup* matrix = MatrixOf(device);
    ASSERT_NE(matrix, nullptr);
    EXPECT_EQ(matrix->GetItemCount(), 6);
    EXPECT_EQ(matrix->FindRowByName("OMC_S1")->GetValueInt(3), 3);
    ASSERT_NE(matrix->GetOutputList(), nullptr);
    ASSERT_NE(matrix->GetColumnList(), nullptr);
    EXPECT_EQ(Names(*matrix->GetOutputList()), (std::vector<std::string>{"T1", "T2", "1", "L1"}));
    EXPECT_EQ(Names(*matrix->GetColumnList()), (std::vector<std::string>{"C1"}));
    const CParameter* led = matrix->GetOutputList()->FindParam("L1");
    EXPECT_EQ(led->Matrix().kindName, "LED");
    EXPECT_TRUE(led->Matrix().Has(MatrixItemState::kInUse));
    std::vector<CParameter*> connected;
    // OMC_S1 holds 1 in element 0, which is L1, and 2 in element 1, which is T2. T2 comes first
    // because the result follows the output list and not the elements.
    matrix->GetRowConnections(*matrix->FindRowByName("OMC_S1"), connected);
    ASSERT_EQ(connected.size(), 2u);
    EXPECT_EQ(connected[0]->GetName(), "T2");
    EXPECT_EQ(connected[1]->GetName(), "L1");
    auto* bits = dynamic_cast<COutputMatrixGroup*>(device.FindGroupByType(COutputMatrixGroup::kBitsPageType));
    ASSERT_NE(bits, nullptr);
    // The page has no list of its own and works through the type-4 group of its device.
    EXPECT_EQ(bits->GetOutputList(), nullptr);
    EXPECT_EQ(bits->MatrixGroup(), matrix);
    // The access state is not part of the device and outlives it, so it is reset before other
    // tests run.
    CAccessState::Current().Reset();
}
