#pragma once
// Helpers of the settings document's tests: two models compared group by group and item by item,
// documents read from and written to files, and the access-level dialog answered.

#include "FreshModelState.h"
#include "TempFolder.h"

#include "app/document/Morvex3Doc.h"
#include "model/Device.h"
#include "model/ParamGroup.h"
#include "shell/AccessLevelDlg.h"
#include "shell/SettingsTextFile.h"

#include "FakeDialogHost.h"
#include "FakeHost.h"

#include "comm/AccessState.h"
#include "model/DeviceModelState.h"
#include "model/GroupTypeRegistry.h"

#include <gtest/gtest.h>

#include <QFile>

#include <ostream>
#include <string>
#include <vector>

// Paths and names readable in a failure.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

// What a document keeps of an item. The choice index is not kept: loading finds it again from the
// value, as reading the item's description does.
// The fields groups and items share.
inline void ExpectSameFormat(const CParamFormat& a, const CParamFormat& b)
{
    EXPECT_EQ(a.GetName(), b.GetName());
    EXPECT_EQ(a.GetUnit(), b.GetUnit());
    EXPECT_EQ(a.GetLength(), b.GetLength());
    EXPECT_EQ(a.GetAccessText(), b.GetAccessText());
    EXPECT_EQ(a.GetLabel(), b.GetLabel());
    EXPECT_EQ(a.GetDescription(), b.GetDescription());
    EXPECT_EQ(a.GetFormatText().GetText(), b.GetFormatText().GetText());
    EXPECT_EQ(a.GetValueList().GetText(), b.GetValueList().GetText());
}

inline void ExpectSameItem(const CParameter& a, const CParameter& b)
{
    SCOPED_TRACE(a.GetName());
    ExpectSameFormat(a, b);
    EXPECT_EQ(a.GetDeviceValueList().GetText(), b.GetDeviceValueList().GetText());
    EXPECT_EQ(a.GetTypeKeyword(), b.GetTypeKeyword());
    EXPECT_EQ(a.GetReadAccess(), b.GetReadAccess());
    EXPECT_EQ(a.GetWriteAccess(), b.GetWriteAccess());
    EXPECT_EQ(a.GetTypeFlags(), b.GetTypeFlags());
    EXPECT_EQ(a.GetElementCount(), b.GetElementCount());
}

inline void ExpectSameGroup(const CParamGroup& a, const CParamGroup& b)
{
    SCOPED_TRACE(a.GetName());
    ExpectSameFormat(a, b);
    EXPECT_EQ(a.GetFolder(), b.GetFolder());
    EXPECT_EQ(a.GetGroupType(), b.GetGroupType());
    EXPECT_EQ(a.IsSelected(), b.IsSelected());
    EXPECT_EQ(a.IsNotYetRead(), b.IsNotYetRead());
    EXPECT_EQ(typeid(a), typeid(b));
    EXPECT_EQ(a.IsAnyValueChanged(), b.IsAnyValueChanged());
    ASSERT_EQ(a.GetItemCount(), b.GetItemCount());
    for (int i = 0; i < a.GetItemCount(); ++i)
        ExpectSameItem(*a.Items()[std::size_t(i)], *b.Items()[std::size_t(i)]);
}

// The folder view is not kept either: loading turns it off when a group has no folder.
inline void ExpectSameModel(const CDevice& a, const CDevice& b)
{
    EXPECT_EQ(a.GetDeviceName(), b.GetDeviceName());
    EXPECT_EQ(a.GetDeviceType(), b.GetDeviceType());
    EXPECT_EQ(a.GetSerialNumber().GetText(), b.GetSerialNumber().GetText());
    EXPECT_EQ(a.GetCustomName().GetText(), b.GetCustomName().GetText());
    EXPECT_EQ(a.GetMainLocation().GetText(), b.GetMainLocation().GetText());
    EXPECT_EQ(a.GetSubLocation().GetText(), b.GetSubLocation().GetText());
    ASSERT_EQ(a.GetGroupCount(), b.GetGroupCount());
    for (int i = 0; i < a.GetGroupCount(); ++i)
        ExpectSameGroup(*a.GetGroup(i), *b.GetGroup(i));
}

inline std::vector<std::string> ItemNames(const CParamGroup& group)
{
    std::vector<std::string> names;
    for (const auto& item : group.Items())
        names.push_back(item->GetName());
    return names;
}

inline QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The access-level dialog after a document was read: the user level, applied.
inline void AcceptUserLevel(FakeDialogHost& dialogs)
{
    dialogs.Expect<CAccessLevelDlg>([](CAccessLevelDlg& dlg) {
        EXPECT_TRUE(dlg.UserClick(CAccessLevelDlg::kIdUser));
        EXPECT_TRUE(dlg.UserClick(CAccessLevelDlg::kIdApply));
    });
}

// Reads the document at `path` into `doc` as opening it does.
inline bool ReadDocumentFile(CMorvex3Doc& doc, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    CSettingsTextFile text(file);
    return doc.ReadSettingsDocument(text, nullptr);
}

// A small model as a relay would give it: the identification group (name, type and serial number,
// the password marker and item, the location marker and the location items) and a setting group,
// enough for a document of the smallest size a reader takes.
inline void FillSmallModel(CDevice& device, const std::u16string& type, const std::u16string& serial)
{
    auto ident = std::make_unique<CParamGroup>();
    ident->SetName("Ident");
    ident->SetDescription("Identification");
    CParamGroup* first = device.AddGroup(std::move(ident));
    const std::pair<const char*, std::u16string> items[] = {
        {"DevName", u"Feeder relay"}, {"DevType", type},          {"SerNo", serial},
        {"2", u""},                   {"Password", u"****"},      {"3", u""},
        {"MainLoc", u"Bay 1/2."},     {"SubLoc", u"Panel: A"},    {"CustName", u"Feeder 7"},
    };
    for (const auto& [name, value] : items)
        first->AddNamedItem(name)->SetValue(0, value);
    auto group = std::make_unique<CParamGroup>();
    group->SetName("Prot");
    group->SetDescription("Overcurrent protection with a description long enough to be a real one");
    CParamGroup* added = device.AddGroup(std::move(group));
    for (const char* name : {"I>", "t>", "I>>"}) {
        CParameter* item = added->AddNamedItem(name);
        item->SetDescription(std::string("Setting ") + name + " of the first stage of the protection");
        item->SetValue(0, u"1.50");
    }
    device.ReadIdentification(nullptr, nullptr);
}

// The small model saved at `path` and read back into `doc` as opening it does, the user level
// accepted; the document then takes the path.
inline bool OpenSmallModel(CMorvex3Doc& doc, FakeDialogHost& dialogs, const QString& path)
{
    {
        CMorvex3Doc saved;
        FillSmallModel(saved.Device(), u"ZOLT 748", u"123456");
        if (!saved.SaveToPath(path))
            return false;
    }
    AcceptUserLevel(dialogs);
    if (!ReadDocumentFile(doc, path))
        return false;
    doc.SetPathName(path, false);
    return true;
}

// The document's tests without a relay: the host and the dialog host recorded, the access state
// at the operator level, the model's group classes registered.
class DocumentTest : public ::testing::Test {
protected:
    FreshModelState freshState;

    void SetUp() override
    {
        IHost::SetCurrent(&host);
        IDialogHost::SetCurrent(&dialogs);
        CAccessState::Current().SetLevel(kAccessOperator);
        CGroupTypeRegistry::Instance().Clear();
        RegisterModelGroupTypes();
    }
    void TearDown() override
    {
        CGroupTypeRegistry::Instance().Clear();
        IDialogHost::SetCurrent(nullptr);
        IHost::SetCurrent(nullptr);
    }

    FakeHost host;
    FakeDialogHost dialogs;
    TempFolder temp;
};
