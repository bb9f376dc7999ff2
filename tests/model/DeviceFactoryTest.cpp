// The group-type registry: the model's own classes by type and name, the types still without a
// class, and a registered special class that the menu reading makes and calls through its
// virtual operations.

#include "DeviceTestSupport.h"

#include "model/GroupType.h"
#include "model/SubGroup.h"

#include <typeinfo>

namespace {

TEST(GroupTypeRegistry, TheModelsClassesByTypeAndByName)
{
    CGroupTypeRegistry& registry = CGroupTypeRegistry::Instance();
    registry.Clear();
    EXPECT_EQ(registry.MakeForType(0), nullptr);
    RegisterModelGroupTypes();
    for (const int32_t type : {0, 9, 33, 34}) {
        const std::unique_ptr<CParamGroup> group = registry.MakeForType(type);
        ASSERT_NE(group, nullptr) << type;
        EXPECT_EQ(typeid(*group), typeid(CParamGroup)) << type;
    }
    const std::unique_ptr<CParamGroup> sub = registry.MakeForClass("CSubGroup");
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(typeid(*sub), typeid(CSubGroup));
    EXPECT_NE(registry.MakeForClass("CParamGroup"), nullptr);
    EXPECT_EQ(registry.MakeForClass("CEventLogGroup"), nullptr);
    EXPECT_EQ(registry.MakeForType(6), nullptr);
    // Every special type but the comparison result waits for its class.
    EXPECT_EQ(registry.UnbuiltTypes(), (std::vector<int32_t>{4, 5, 6, 10, 16, 19, 26, 28, 31, 53}));
    EXPECT_EQ(CGroupTypeRegistry::SubclassOf(16), "COutputMatrixGroup");
    EXPECT_EQ(CGroupTypeRegistry::SubclassOf(34), std::nullopt);
    registry.Clear();
}

// The one group-type table answers each question that the menu reading, the old archive and the
// lookups ask of a type, with the types the relay's documentation lists.
TEST(GroupTypeRegistry, TheTypeTableAnswersEveryQuestionOfAType)
{
    std::vector<int32_t> readLater, ownArchiveLayout, replacedAfterHeader, matrix;
    for (int32_t type = -1; type <= 1001; ++type) {
        if (IsGroupReadLater(type))
            readLater.push_back(type);
        if (HasArchiveLayoutOfItsOwn(type))
            ownArchiveLayout.push_back(type);
        const std::optional<GroupTypeClass> entry = FindGroupTypeClass(type);
        if (entry.has_value() && entry->archiveReplacedAfterHeader)
            replacedAfterHeader.push_back(type);
        if (IsOutputMatrixType(type))
            matrix.push_back(type);
    }
    EXPECT_EQ(readLater, (std::vector<int32_t>{4, 5, 6, 10, 16, 19, 26, 28, 31, 33, 53}));
    EXPECT_EQ(ownArchiveLayout, (std::vector<int32_t>{4, 5, 6, 10, 16, 19, 26, 28, 31, 53}));
    EXPECT_EQ(replacedAfterHeader, (std::vector<int32_t>{4, 5, 6, 10, 16, 19}));
    EXPECT_EQ(matrix, (std::vector<int32_t>{4, 5, 16}));
    EXPECT_EQ(FindGroupTypeClass(1000)->className, "CCompareResultGroup");
}

// A special class as subsystem 4 will register one: it records how the model drives it.
class CRecordingEventGroup : public CParamGroup {
public:
    int ReadInfo(CComPort* port, CProgressLogDlg* progress, bool subclassPass) override
    {
        infoPasses.push_back(subclassPass);
        return CParamGroup::ReadInfo(port, progress, subclassPass);
    }
    bool ReadParamInfos(CComPort*, CProgressLogDlg*) override
    {
        ++paramInfoReads;
        return true;
    }

    std::vector<bool> infoPasses;
    int paramInfoReads = 0;
};

class DeviceFactoryThreads : public DeviceTest {};

TEST_F(DeviceFactoryThreads, ARegisteredClassIsMadeForItsTypeAndReadThroughItsOperations)
{
    CGroupTypeRegistry::Instance().Register("CEventLogGroup", [] { return std::make_unique<CRecordingEventGroup>(); },
                                            {6});
    StartRelayFile("station-large.json");
    options.folderView = true;
    CDevice device;
    ASSERT_EQ(device.ReadMenu(&port, false, false, &dlg), 1);
    auto* events = dynamic_cast<CRecordingEventGroup*>(device.FindGroup("Events"));
    ASSERT_NE(events, nullptr);
    EXPECT_EQ(events->GetGroupType(), 6);
    EXPECT_EQ(events->GetFolder(), 5);
    EXPECT_EQ(events->GetDevice(), &device);
    // Made without reading anything, then its info read once, in the class's pass.
    EXPECT_EQ(events->infoPasses, std::vector<bool>{true});
    EXPECT_FALSE(LogHas("Group type 6 (CEventLogGroup)"));
    // The other special types are still plain groups that keep their type.
    EXPECT_TRUE(LogHas("Group type 53 (CArcUnitGroup) is not supported yet: read as a plain group"));
    EXPECT_EQ(typeid(*device.FindGroup("ArcUnits")), typeid(CParamGroup));
    EXPECT_EQ(device.FindGroup("ArcUnits")->GetGroupType(), 53);

    // Its items are read through its own operation.
    ASSERT_EQ(device.ReadGroupInfo(&port, events->GetIndex(), &dlg), 1);
    EXPECT_EQ(events->paramInfoReads, 1);
}

TEST_F(DeviceFactoryThreads, AMenuLineOfAPlainTypeWhoseInfoNamesASpecialTypeGetsThatClass)
{
    CGroupTypeRegistry::Instance().Register("COutputMatrixGroup", [] { return std::make_unique<CRecordingEventGroup>(); },
                                            {4, 5, 16});
    StartRelayFile("station-large.json");
    // With the bare menu every line is of type 0: the infos tell the types.
    port.Settings().fastMenuReading = false;
    CDevice device;
    ASSERT_EQ(device.ReadMenu(&port, false, false, &dlg), 1);
    // The type-4 page takes the name of the group its info names; the others keep theirs.
    const struct {
        int32_t type;
        const char* name;
    } pages[] = {{4, "OutputMatrix"}, {5, "MatrixBits"}, {16, "MatrixSixteen"}};
    for (const auto& page : pages) {
        SCOPED_TRACE(page.type);
        auto* matrix = dynamic_cast<CRecordingEventGroup*>(device.FindGroupByType(page.type));
        ASSERT_NE(matrix, nullptr);
        EXPECT_EQ(matrix->GetName(), page.name);
        // The plain read told the type; the class then read its info in its own pass.
        EXPECT_EQ(matrix->infoPasses, std::vector<bool>{true});
    }
    EXPECT_EQ(device.FindGroup("Counters")->GetGroupType(), 0);
}

} // namespace
