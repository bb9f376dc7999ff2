// A level chosen in the access-level dialog, granted by the relay simulator, and the items' write
// rights that follow it; a refused or cancelled choice leaves the items as they were.

#include "model/Parameter.h"

#include "../shell/RelayTestSupport.h"

#include "model/DeviceModelState.h"
#include "shell/AccessLevelChange.h"
#include "shell/AccessLevelDlg.h"

#include "FreshModelState.h"

#include <map>
#include <set>

namespace {

using Dlg = CAccessLevelDlg;

class AccessLevelChangeThreads : public RelayTest {
protected:
    FreshDeviceModelState freshModel;

    void SetUp() override
    {
        RelayTest::SetUp();
        StartRelay(TestFixtureText("model/feeder-access-items.json"));
        CAccessState::Current().SetPasswordItem("pwd");
        for (const char* name : {"Note", "Iset", "DeviceName", "Calib", "TripTest", "AccessLevel"}) {
            auto item = std::make_unique<CParameter>();
            item->ResetFlags();
            item->SetName(name);
            ASSERT_TRUE(item->ReadInfo(&port, 0, nullptr)) << name;
            items.push_back(std::move(item));
        }
    }

    // What the device model does to change the level: the dialog with the current level, then the
    // user-write option stored and every item's access words applied again.
    int ChangeAccessLevel(CComPort& p, bool userWrite)
    {
        if (!AskAccessLevel(CAccessState::Current().Level(), std::nullopt, std::nullopt, &p))
            return 0;
        CDeviceModelState::Current().SetUserWriteOption(userWrite);
        for (const auto& item : items)
            item->ApplyAccessWords();
        return 1;
    }

    bool Apply(bool locked)
    {
        return ApplyAccessLevelChange(port, locked, [this](CComPort& p, bool option) { return ChangeAccessLevel(p, option); });
    }

    // The items writable now, with the command rights marked.
    std::map<std::string, std::string> Rights() const
    {
        std::map<std::string, std::string> rights;
        for (const auto& item : items) {
            const uint32_t write = item->GetWriteAccess();
            if ((write & kWriteWritable) != 0)
                rights[item->GetName()] = (write & kWriteCommand) != 0 ? "command" : "write";
        }
        return rights;
    }

    std::vector<std::unique_ptr<CParameter>> items;
};

std::function<void(Dlg&)> Choose(int button, std::u16string typed)
{
    return [button, typed](Dlg& dlg) {
        EXPECT_TRUE(dlg.UserClick(button));
        dlg.UserType(Dlg::kIdPassword, typed);
        EXPECT_TRUE(dlg.UserClick(Dlg::kIdApply));
    };
}

TEST_F(AccessLevelChangeThreads, EachGrantedLevelGivesTheItemsItsRights)
{
    using Granted = std::map<std::string, std::string>;
    struct Case {
        int button;
        std::u16string typed;
        bool locked;
        const char* deviceLevel;
        Granted rights;
    } const cases[] = {
        {Dlg::kIdUser, u"", false, "USER", {{"Note", "write"}}},
        {Dlg::kIdUser, u"", true, "USER", {}},  // "-locked": the user level writes nothing
        {Dlg::kIdOperator, u"1111", false, "OPERATOR", {{"Note", "write"}, {"Iset", "write"}, {"TripTest", "command"}}},
        {Dlg::kIdConfigurator, u"2222", true, "CONFIGURATOR",
         {{"Note", "write"}, {"Iset", "write"}, {"DeviceName", "write"}, {"TripTest", "command"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deviceLevel);
        dialogs.Expect<Dlg>(Choose(c.button, c.typed));
        EXPECT_TRUE(Apply(c.locked));
        EXPECT_EQ(relay->Value("AccessLevel"), c.deviceLevel);
        EXPECT_EQ(Rights(), c.rights);
    }
    // The level each item asks for does not depend on the login.
    std::map<std::string, int32_t> required;
    for (const auto& item : items)
        required[item->GetName()] = item->GetRequiredLevel();
    EXPECT_EQ(required, (std::map<std::string, int32_t>{{"AccessLevel", kAccessReadOnly}, {"Calib", kAccessReadOnly},
                                                        {"DeviceName", kAccessConfigurator}, {"Iset", kAccessOperator},
                                                        {"Note", kAccessUser}, {"TripTest", kAccessReadOnly}}));
}

TEST_F(AccessLevelChangeThreads, ARefusedOrCancelledChoiceLeavesTheItemsAlone)
{
    dialogs.Expect<Dlg>(Choose(Dlg::kIdOperator, u"1111"));
    ASSERT_TRUE(Apply(false));
    const auto before = Rights();

    // A wrong configurator password: refused and reported, the device back at its lowest level;
    // the user gives up.
    dialogs.Expect<Dlg>([](Dlg& dlg) {
        Choose(Dlg::kIdConfigurator, u"9999")(dlg);
        EXPECT_FALSE(dlg.IsEnded());
        EXPECT_TRUE(dlg.UserClick(Dlg::kIdCancel));
    });
    EXPECT_FALSE(Apply(false));
    EXPECT_EQ(Warnings(), std::vector<std::string>{std::string(Dlg::kIncorrectPasswordText)});
    EXPECT_EQ(relay->Value("AccessLevel"), "USER");
    EXPECT_EQ(Rights(), before);
}

} // namespace
