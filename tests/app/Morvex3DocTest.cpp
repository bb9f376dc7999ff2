// The settings document: documents of the earlier writer read to the expected model, what is
// written (no passwords), edits that clear the saved flag, the save question, failed saves that
// keep the old file, File Save of an old archive, clearing and record file pairs.

#include "DocumentTestSupport.h"
#include "FakeHost.h"

#include "app/document/DocumentServices.h"
#include "comm/AccessState.h"
#include "common/MessageCatalog.h"
#include "model/CompareResultGroup.h"
#include "model/DeviceModelState.h"
#include "model/GroupTypeRegistry.h"
#include "records/Recorder.h"

#include <QDir>

#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>

namespace {

// Without the override that lets root write anywhere, for this thread while it lives, so that a
// read-only folder is read-only in a test run as root too.
class DacOverrideDropped {
public:
    // If the capabilities cannot be read, nothing is changed and `m_saved` stays false, so the
    // destructor changes nothing either.
    DacOverrideDropped()
    {
        m_saved = syscall(SYS_capget, &m_header, m_data) == 0;
        if (!m_saved)
            return;
        __user_cap_data_struct dropped[2] = {m_data[0], m_data[1]};
        // Both capabilities have numbers below 32 and so sit in the first of the two blocks that
        // version 3 uses. Only the effective set is reduced; the permitted set still holds them,
        // and without that the destructor could not raise them again.
        dropped[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        // A copy, because the kernel may write to the header it is handed, and the destructor
        // needs `m_header` as it was.
        __user_cap_header_struct header = m_header;
        syscall(SYS_capset, &header, dropped);
    }
    ~DacOverrideDropped()
    {
        if (m_saved)
            syscall(SYS_capset, &m_header, m_data);
    }
    // A copy's destructor would bring the override back while the original was still meant to hold
    // it off.
    DacOverrideDropped(const DacOverrideDropped&) = delete;
    DacOverrideDropped& operator=(const DacOverrideDropped&) = delete;

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_data[2]{};
    bool m_saved = false;
};

// A disk that takes only `bytes` more of any file: writes past it fail (EFBIG) while it lives.
class FullDisk {
public:
    // Crossing the file size limit raises SIGXFSZ, which by default ends the process, so the
    // signal is ignored before the limit is lowered; the write then fails with an error the save
    // can handle. Only the soft limit changes, as an ordinary process could not raise a lowered
    // hard limit again. The limit holds for the whole process, so other files written meanwhile
    // are bound by it too.
    explicit FullDisk(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_limit);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = m_limit;
        small.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FullDisk()
    {
        // The reverse order of the constructor: the limit goes up before the signal gets its old
        // handler, so no write in between can end the process.
        setrlimit(RLIMIT_FSIZE, &m_limit);
        std::signal(SIGXFSZ, m_handler);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

private:
    rlimit m_limit{};
    void (*m_handler)(int) = nullptr;
};

// Most tests here start from the same stored document, changed in memory where a case needs it,
// and write it to the temporary folder before reading it. Dialogs and messages are answered and
// recorded by fakes, so an answer has to be set up before the call that asks.
class Morvex3DocTest : public DocumentTest {
protected:
    // The earlier writer's document, opened into `doc` with the user level chosen.
    bool OpenGolden(CMorvex3Doc& doc, const QByteArray& bytes)
    {
        const QString path = temp.File("golden.zf2");
        if (!WriteBytes(path, bytes))
            return false;
        // Queued before the read because reading the document is what brings up the access level
        // dialog.
        AcceptUserLevel(dialogs);
        return ReadDocumentFile(doc, path);
    }
    // The document with every group but the title group in folder 1.
    static QByteArray InFolders(QByteArray bytes)
    {
        // The folder line goes straight after each description line. The line break is part of the
        // search text, so a longer description that starts with the same words is not matched. The
        // title group is left out on purpose, as it must not count against the folder view.
        for (const char* desc : {"Identification", "Overcurrent stage", "Interlocking logic"}) {
            const QByteArray line = QByteArray("   Desc:") + desc + "\r\n";
            bytes.replace(line, line + "   Folder:1\r\n");
        }
        return bytes;
    }
    static QByteArray Golden() { return FileBytes(TestDataPath("app/earlier-writer.zf2")); }
    bool Told(const std::string& text) const
    {
        for (const FakeHost::Message& message : host.Messages()) {
            if (message.text.find(text) != std::string::npos)
                return true;
        }
        return false;
    }
};

TEST_F(Morvex3DocTest, TheEarlierWritersDocumentsReadToTheExpectedModel)
{
    // The row without passwords comes after one that set 7777 and 5555, so its expected "0" also
    // shows that such a document resets the passwords instead of leaving the earlier ones in
    // force.
    const struct {
        const char* name;
        QByteArray bytes;
        std::string configurator;
        std::string operatorPassword;
        bool folderView;
    } cases[] = {
        {"with passwords", Golden(), "7777", "5555", false},
        {"without passwords",
         QByteArray(Golden()).replace("ConfPwd:       7777\r\n", "").replace("OperPwd:       5555\r\n", ""), "0", "0",
         false},
        {"in folders", InFolders(Golden()), "7777", "5555", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CMorvex3Doc doc;
        ASSERT_TRUE(OpenGolden(doc, c.bytes));
        EXPECT_TRUE(doc.IsSaved());
        EXPECT_FALSE(doc.IsEmpty());
        // The passwords end up in the access state shared by the program, not in the document,
        // which is why they are looked up there.
        EXPECT_EQ(CAccessState::Current().ConfiguratorPassword(), c.configurator);
        EXPECT_EQ(CAccessState::Current().OperatorPassword(), c.operatorPassword);
        EXPECT_EQ(CAccessState::Current().PasswordItem(), "Password");

        const CDevice& device = doc.Device();
        EXPECT_EQ(device.GetDeviceName(), u"Feeder relay");
        EXPECT_EQ(device.GetDeviceType(), u"ZF-400");
        EXPECT_EQ(device.GetSerialNumber().GetText(), u"123456");
        EXPECT_EQ(device.GetMainLocation().GetText(), u"Station North");
        EXPECT_EQ(device.GetCustomName().GetText(), u"F1 north");
        EXPECT_TRUE(device.GetShowOnlySelGrp());
        // A group without a folder, the title group aside, turns the folder view off.
        EXPECT_EQ(device.IsFolderView(), c.folderView);
        // The title group and the three named in InFolders. A hard stop, since the groups are
        // taken by index below.
        ASSERT_EQ(device.GetGroupCount(), 4);

        const CParamGroup& protection = *device.GetGroup(2);
        EXPECT_EQ(protection.GetName(), "Protection");
        // An item with several values keeps them in one text, separated by line breaks.
        EXPECT_EQ(protection.GetValueList().GetText(), u"1.00\r\n2.00");
        EXPECT_TRUE(protection.IsSelected());
        ASSERT_EQ(protection.GetItemCount(), 2);
        const CParameter& start = *protection.Items()[0];
        EXPECT_EQ(start.GetValueList().GetText(), u"1.20");
        // The setting in the document (1.20) and the value last known in the device (1.10) are
        // kept apart, so a pending change survives being saved and opened.
        EXPECT_EQ(start.GetDeviceValueList().GetText(), u"1.10");
        EXPECT_EQ(start.GetTypeKeyword(), "FLOAT");
        // Saved without its device values, an item not writable then shows no change now.
        const CParameter& curve = *protection.Items()[1];
        EXPECT_EQ(curve.GetDeviceValueList().GetText(), u"NI");

        // A type whose class is not built yet stays a plain group of its type.
        const CParamGroup& logic = *device.GetGroup(3);
        EXPECT_EQ(logic.GetGroupType(), 26);
        // typeid compares the exact class; a dynamic_cast would also accept a class derived from
        // the plain group.
        EXPECT_EQ(typeid(logic), typeid(CParamGroup));
        ASSERT_EQ(logic.GetItemCount(), 1);
        EXPECT_EQ(logic.Items()[0]->GetName(), "L1");
    }
}

// Saves a document that came with passwords, checks the bytes on disk, then reads them back and
// compares the two models.
TEST_F(Morvex3DocTest, ASavedDocumentHoldsNoPasswordAndOpensAsTheOneItCameFrom)
{
    CMorvex3Doc doc;
    ASSERT_TRUE(OpenGolden(doc, Golden()));
    const QString path = temp.File("ours.zf2");
    ASSERT_TRUE(doc.SaveToPath(path));
    const QByteArray ours = FileBytes(path);
    EXPECT_FALSE(ours.contains("ConfPwd"));
    EXPECT_FALSE(ours.contains("OperPwd"));
    // The values are searched for as well as their keywords, so a password written under some
    // other keyword would be caught too.
    EXPECT_FALSE(ours.contains("7777"));
    EXPECT_FALSE(ours.contains("5555"));
    // The serial number's second line is dropped, in the model too.
    EXPECT_TRUE(ours.contains("SerNo:         123456\r\nPwdName:"));
    EXPECT_TRUE(ours.contains("PwdName:       Password\r\n"));

    CMorvex3Doc reopened;
    AcceptUserLevel(dialogs);
    ASSERT_TRUE(ReadDocumentFile(reopened, path));
    ExpectSameModel(doc.Device(), reopened.Device());
    // The passwords of the session stay those the earlier document brought.
    EXPECT_EQ(CAccessState::Current().ConfiguratorPassword(), "0");
}

TEST_F(Morvex3DocTest, TheComparisonsPageIsNotSavedWithTheSettings)
{
    CMorvex3Doc doc;
    ASSERT_TRUE(OpenGolden(doc, Golden()));
    // Counted before the comparison group is added, so the reopened document must match the model
    // without it.
    const int groups = doc.Device().GetGroupCount();
    auto* result = dynamic_cast<CCompareResultGroup*>(doc.Device().FindOrCreateCompareGroup("CMP RESULTS", CCompareResultGroup::kGroupType));
    ASSERT_NE(result, nullptr);
    result->BeginReport();
    result->AddDifference("Pick-up", "0\t1.20\t1.30");
    const QString path = temp.File("compared.zf2");
    ASSERT_TRUE(doc.SaveToPath(path));
    // The name is read up to its terminating zero, so kGroupName has to refer to a zero-terminated
    // literal.
    EXPECT_FALSE(FileBytes(path).contains(QByteArray(CCompareResultGroup::kGroupName.data())));

    CMorvex3Doc reopened;
    AcceptUserLevel(dialogs);
    ASSERT_TRUE(ReadDocumentFile(reopened, path));
    EXPECT_EQ(reopened.Device().GetGroupCount(), groups);
}

// An empty name has to survive the text format: the group and the item must neither vanish nor
// take their neighbours' lines when read back.
TEST_F(Morvex3DocTest, AGroupAndAnItemWithoutANameAreSavedAndOpenAgain)
{
    CMorvex3Doc doc;
    ASSERT_TRUE(OpenGolden(doc, Golden()));
    doc.Device().GetGroup(3)->SetName("");
    doc.Device().GetGroup(2)->Items()[1]->SetName("");
    const QString path = temp.File("nameless.zf2");
    ASSERT_TRUE(doc.SaveToPath(path));
    CMorvex3Doc reopened;
    AcceptUserLevel(dialogs);
    ASSERT_TRUE(ReadDocumentFile(reopened, path));
    ExpectSameModel(doc.Device(), reopened.Device());
}

// Follows the saved flag through both ways an edit can arrive, then checks that unsaved edits lead
// to a question whatever the access level.
TEST_F(Morvex3DocTest, AnEditClearsTheSavedFlagSoTheQuestionIsAsked)
{
    CMorvex3Doc doc;
    ASSERT_TRUE(OpenGolden(doc, Golden()));
    CAccessState::Current().SetLevel(kAccessOperator);
    // Nothing has been edited yet, so the caller may go on and no question is put.
    EXPECT_TRUE(doc.PromptSaveChanges(false));
    EXPECT_TRUE(host.Questions().empty());

    // The model's edits (pages, editors, plugins) and the parameter view's both reach the document.
    const std::function<void()> edits[] = {
        [&doc] { doc.Device().NoteValuesEdited(); },
        [&doc] { static_cast<IParamViewDocument&>(doc).SetModified(); },
    };
    for (const auto& edit : edits) {
        // Saving first puts the flag back to true for each way of editing; otherwise the second
        // would pass on what the first had left.
        ASSERT_TRUE(doc.SaveToPath(temp.File("saved.zf2")));
        ASSERT_TRUE(doc.IsSaved());
        edit();
        EXPECT_FALSE(doc.IsSaved());
        EXPECT_TRUE(doc.IsModified());
    }
    host.Answer({kResultCancel});
    // False tells the caller to stop what it was about to do, because the user cancelled.
    EXPECT_FALSE(doc.PromptSaveChanges(false));
    ASSERT_EQ(host.Questions().size(), 1u);
    EXPECT_EQ(host.Questions()[0].code, kMsgSaveChanges);

    // At the user level too (a reconnect that failed leaves it): the edits are not lost unasked.
    CAccessState::Current().SetLevel(kAccessUser);
    host.Answer({kResultCancel});
    // Cancel settled nothing: the document is still unsaved, so the next attempt asks again and
    // the count reaches two.
    EXPECT_FALSE(doc.PromptSaveChanges(false));
    EXPECT_EQ(host.Questions().size(), 2u);
}

// Whether to ask depends on edits, not on whether the document has a file. A model read and left
// alone can be replaced without a question.
TEST_F(Morvex3DocTest, AModelNeverEditedSinceItWasReadIsNotAskedAboutAtAnyLevel)
{
    // As a read from the device leaves it: not saved anywhere, and the device's own.
    CMorvex3Doc doc;
    ASSERT_TRUE(OpenGolden(doc, Golden()));
    doc.SetSavedAndUntitled(true);
    for (const int level : {kAccessUser, kAccessOperator, kAccessConfigurator}) {
        CAccessState::Current().SetLevel(level);
        EXPECT_TRUE(doc.PromptSaveChanges(false)) << level;
    }
    EXPECT_TRUE(host.Questions().empty());
    // The edits of an earlier model went when it was cleared.
    doc.Device().NoteValuesEdited();
    // Makes sure there is an edit to lose; without it the check after clearing would hold
    // trivially.
    ASSERT_TRUE(doc.HoldsUnsavedChanges());
    doc.ClearDocument();
    EXPECT_FALSE(doc.HoldsUnsavedChanges());
}

// Each row opens a document, edits it, gives one answer and compares what the caller is told, the
// saved flag and the file on disk.
TEST_F(Morvex3DocTest, TheSaveQuestionsAnswers)
{
    const struct {
        const char* name;
        bool untitled;
        bool withoutCancel;
        int answer;
        bool goesOn;
        // The flag after the answer, not proof of a file: No also leaves the document marked as
        // saved, though nothing was written, so that the question does not come back. The file
        // check further down tells Yes and No apart.
        bool saved;
        int code;
        // The low four bits of the question's flags: 3 in the rows that offer Cancel, 4 where the
        // caller asked for a question without it.
        uint32_t buttons;
    } cases[] = {
        {"yes", false, false, kResultYes, true, true, kMsgSaveChanges, 3},
        {"no", false, false, kResultNo, true, true, kMsgSaveChanges, 3},
        {"cancel", false, false, kResultCancel, false, false, kMsgSaveChanges, 3},
        {"untitled, yes", true, true, kResultYes, true, true, kMsgSaveNewDocument, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CMorvex3Doc doc;
        ASSERT_TRUE(OpenGolden(doc, Golden()));
        CAccessState::Current().SetLevel(kAccessOperator);
        // A file name of its own for each row, so a file written by the Yes row cannot make a
        // later row look as if it had saved.
        const QString path = temp.File(QString("%1.zf2").arg(c.name));
        doc.SetPathName(path, false);
        // Stands in for the file dialog, which an untitled document needs because it has no path
        // to save to.
        doc.SetSaveFileChooser([path](const QString&) { return std::optional<QString>(path); });
        if (c.untitled)
            doc.SetUntitled();
        doc.Device().NoteValuesEdited();
        // The host keeps its questions across the rows, so each row counts from where it starts.
        const std::size_t asked = host.Questions().size();
        host.Answer({c.answer});
        EXPECT_EQ(doc.PromptSaveChanges(c.withoutCancel), c.goesOn);
        EXPECT_EQ(doc.IsSaved(), c.saved);
        ASSERT_EQ(host.Questions().size(), asked + 1);
        EXPECT_EQ(host.Questions().back().code, c.code);
        EXPECT_EQ(host.Questions().back().flags & 0xF, c.buttons);
        EXPECT_EQ(QFile::exists(path), c.answer == kResultYes);
        // Once answered, the question is not asked again.
        if (c.goesOn) {
            EXPECT_TRUE(doc.PromptSaveChanges(false));
            EXPECT_EQ(host.Questions().size(), asked + 1);
        }
    }
}

// Two ways for a save to fail, before anything can be created and partway through writing. After
// either one the old file must be byte for byte the same, with nothing left beside it.
TEST_F(Morvex3DocTest, AFailedSaveKeepsTheOldFileAndSaysSo)
{
    CMorvex3Doc doc;
    ASSERT_TRUE(OpenGolden(doc, Golden()));
    const QString folder = temp.File("kept");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + "/device.zf2";
    const QByteArray old = "the old document, which must stay whole";
    ASSERT_TRUE(WriteBytes(path, old));

    const struct {
        const char* name;
        std::function<bool()> save;
    } cases[] = {
        {"read-only folder",
         [&] {
             // Taking the write right from the folder forbids creating or renaming files in it,
             // yet device.zf2 itself stays writable. A save that wrote straight into the old file
             // would therefore succeed here and fail the test.
             QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
             DacOverrideDropped asUser;
             const bool saved = doc.SaveToPath(path);
             // Given back before leaving, since the next row has to be able to create files here.
             // The owner may change the mode even while the override is off.
             QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
             return saved;
         }},
        {"full disk",
         [&] {
             // The case relies on the saved document being longer than 300 bytes, so that the
             // limit is hit while writing.
             FullDisk full(300);
             return doc.SaveToPath(path);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        doc.Device().NoteValuesEdited();
        const std::size_t told = host.Messages().size();
        EXPECT_FALSE(c.save());
        EXPECT_FALSE(doc.IsSaved());
        EXPECT_EQ(FileBytes(path), old);
        // The old file is the only one left, so a partly written new file must have been removed.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"device.zf2"});
        ASSERT_EQ(host.Messages().size(), told + 1);
        EXPECT_NE(host.Messages().back().text.find("FILE ERROR"), std::string::npos);
        EXPECT_NE(host.Messages().back().text.find("device.zf2"), std::string::npos);
    }
    // Save As to a place that fails keeps the document bound to the file it came from.
    doc.SetPathName(path, false);
    // The folder `missing` does not exist, so the chosen path cannot be created.
    doc.SetSaveFileChooser([&](const QString&) { return std::optional<QString>(temp.File("missing/new.zf2")); });
    EXPECT_FALSE(doc.OnFileSaveAs());
    EXPECT_EQ(doc.GetPathName(), path);
    // The same document saves without trouble once folder and limit are back to normal, so the
    // failures did no lasting harm to it.
    EXPECT_TRUE(doc.SaveToPath(path));
    EXPECT_NE(FileBytes(path), old);
}

// What the program writes it must also be able to read, so a document beyond the reader's limits
// is refused at saving, while the old file is still there, and not discovered when it is next
// opened.
TEST_F(Morvex3DocTest, ASaveTheReaderCouldNotTakeBackFailsAndKeepsTheOldFile)
{
    const QString path = temp.File("device.zf2");
    const QByteArray old = "the old document, which must stay whole";
    // The first row uses 204801 characters, one more than 200 × 1024, to exceed the limit for a
    // single value. The second stays under that limit with 200000 per value and fails on the
    // total.
    const struct {
        const char* name;
        std::function<void(CDevice&)> grow;
    } cases[] = {
        {"a value over the document's limit",
         [](CDevice& device) { device.GetGroup(2)->Items()[0]->GetValueList().SetText(std::u16string(204801, u'v')); }},
        {"more than the reader takes",
         [](CDevice& device) {
             // Each value within its limit, the whole past the 20 MiB the reader accepts.
             for (int i = 0; i < 60; ++i) {
                 // 60 items with two texts of 200000 characters make 24,000,000 characters. At one
                 // byte each that is already more than 20 MiB, which is 20,971,520 bytes.
                 CParameter* item = device.GetGroup(2)->AddNamedItem("Big" + std::to_string(i));
                 item->GetValueList().SetText(std::u16string(200000, u'v'));
                 item->GetDeviceValueList().SetText(std::u16string(200000, u'w'));
             }
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new document for each row, as the growth of the one before would make this save fail
        // for the wrong reason.
        CMorvex3Doc doc;
        ASSERT_TRUE(OpenGolden(doc, Golden()));
        ASSERT_TRUE(WriteBytes(path, old));
        c.grow(doc.Device());
        doc.Device().NoteValuesEdited();
        const std::size_t told = host.Messages().size();
        EXPECT_FALSE(doc.SaveToPath(path));
        EXPECT_FALSE(doc.IsSaved());
        EXPECT_EQ(FileBytes(path), old);
        EXPECT_EQ(host.Messages().size(), told + 1);
    }
}

// File Save must not write the new format under the old archive's name, so it turns into a
// question for a new name.
TEST_F(Morvex3DocTest, SavingAnOldArchiveAsksForANameWithTheNewExtension)
{
    CMorvex3Doc doc;
    ASSERT_TRUE(OpenGolden(doc, Golden()));
    for (const char* old : {"device.mxs", "DEVICE.MXS"}) {
        SCOPED_TRACE(old);
        doc.SetPathName(temp.File(old), false);
        QString proposed;
        // Notes the proposed name and returns no path, as when the user closes the file dialog.
        // The save then reports false and writes nothing.
        doc.SetSaveFileChooser([&](const QString& name) {
            proposed = name;
            return std::optional<QString>();
        });
        EXPECT_FALSE(doc.OnFileSave());
        // Only the lower-case extension is replaced in the proposal.
        EXPECT_EQ(proposed, temp.File(QString(old) == "device.mxs" ? "device.zf2" : "DEVICE.MXS"));
        EXPECT_FALSE(QFile::exists(temp.File("device.zf2")));
    }
}

// Clearing is more than dropping the groups: the selection, the saved flag and the pointer to the
// device all change with it.
TEST_F(Morvex3DocTest, ClosingEmptiesTheModelAndSelectsNoGroup)
{
    CMorvex3Doc doc;
    EXPECT_EQ(doc.CurrentGroup(), CMorvex3Doc::kGroupAtConstruction);
    ASSERT_TRUE(OpenGolden(doc, Golden()));
    doc.SetCurrentGroup(1);
    doc.ClearDocument();
    EXPECT_EQ(doc.CurrentGroup(), CMorvex3Doc::kGroupAfterClear);
    EXPECT_EQ(doc.GetCurrentGroupIndex(), -1);
    EXPECT_TRUE(doc.IsEmpty());
    // Not saved, yet with no unsaved changes either, as an earlier test shows. The two are
    // separate, and it is the edits that decide about the question.
    EXPECT_FALSE(doc.IsSaved());
    EXPECT_EQ(doc.Device().GetGroupCount(), 0);
    // GetDevice returns null for an empty document, so its callers have to check, while Device()
    // still gives the object, now without groups.
    EXPECT_EQ(doc.GetDevice(), nullptr);
}

// Reading can stop because of the content or because of the user. Either way no half-read model
// may remain.
TEST_F(Morvex3DocTest, AnUnreadableDocumentLeavesAnEmptyModel)
{
    const QByteArray golden = Golden();
    // In the first row the replacement has the same seven characters' length as the original, so
    // everything after it keeps its place and only the missing device record can be the cause. The
    // last row uses an intact document, so only the cancelled dialog can stop it.
    const struct {
        const char* name;
        QByteArray bytes;
        bool cancelLevel;
    } cases[] = {
        {"no device record", QByteArray(golden).replace("DEVICE:", "DEVICEX"), false},
        {"too short", golden.left(90), false},
        {"access level cancelled", golden, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CMorvex3Doc doc;
        const QString path = temp.File("bad.zf2");
        ASSERT_TRUE(WriteBytes(path, c.bytes));
        const std::size_t asked = host.Questions().size();
        if (c.cancelLevel)
            dialogs.Expect<CAccessLevelDlg>([](CAccessLevelDlg& dlg) { EXPECT_TRUE(dlg.UserClose()); });
        EXPECT_FALSE(ReadDocumentFile(doc, path));
        EXPECT_TRUE(doc.IsEmpty());
        EXPECT_EQ(doc.Device().GetGroupCount(), 0);
        // Message 35, except after the user's own cancel.
        ASSERT_EQ(host.Questions().size(), asked + (c.cancelLevel ? 0 : 1));
        if (!c.cancelLevel) {
            EXPECT_EQ(host.Questions().back().code, kMsgCannotOpenFile);
        }
    }
}

// A truncated file could pass for a shorter but valid document, and saving it again would lose the
// rest for good. The end record is what tells them apart.
TEST_F(Morvex3DocTest, ADocumentCutShortIsNotOpenedAndSaysSo)
{
    const QByteArray golden = Golden();
    const qsizetype end = golden.indexOf("*** END OF DOCUMENT ***");
    // indexOf gives -1 when the end record is not found, and the cuts made from it below would
    // then test nothing.
    ASSERT_GT(end, 0);
    const struct {
        const char* name;
        // The second cut goes 12 bytes further back than the first, so it takes away the end of
        // the item data as well as the end record.
        QByteArray bytes;
    } cases[] = {
        {"no end record", golden.left(end)},
        {"cut inside the last item", golden.left(end - 12)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CMorvex3Doc doc;
        const QString path = temp.File("cut.zf2");
        ASSERT_TRUE(WriteBytes(path, c.bytes));
        const std::size_t told = host.Messages().size();
        EXPECT_FALSE(ReadDocumentFile(doc, path));
        EXPECT_TRUE(doc.IsEmpty());
        // Groups read before the cut was noticed must be gone again.
        EXPECT_EQ(doc.Device().GetGroupCount(), 0);
        // Reported as a plain message that says the file is incomplete, not as the cannot-open
        // question an unreadable document gets.
        ASSERT_EQ(host.Messages().size(), told + 1);
        EXPECT_NE(host.Messages().back().text.find("incomplete"), std::string::npos);
    }
}

TEST_F(Morvex3DocTest, ARecordFileOfAnotherKindIsNotOpened)
{
    CMorvex3Doc doc;
    for (const char* name : {"record.txt", "record.zf2"}) {
        SCOPED_TRACE(name);
        // The files exist and have the same content, so it is the name's ending that has them
        // refused, not a failed read.
        ASSERT_TRUE(WriteBytes(temp.File(name), "1\r\n"));
        EXPECT_FALSE(doc.OpenRecordFilePair(temp.File(name), nullptr));
        EXPECT_FALSE(doc.Recorder().IsLoaded());
    }
}

// A record consists of a configuration and a data file of the same name. The message has to name
// the one that is absent, which need not be the one the user picked.
TEST_F(Morvex3DocTest, ARecordWithoutOneOfItsFilesSaysWhichIsMissing)
{
    CMorvex3Doc doc;
    const QString config = temp.File("fault 7.cfg");
    struct Case {
        const char* name;
        bool writeConfig;
        const char* named;
    } const cases[] = {
        {"the data file beside the configuration is missing", true, "fault 7.dat"},
        {"the configuration itself is missing", false, "fault 7.cfg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears away the copy made by the row before, so the second row really starts without a
        // configuration.
        QFile::remove(config);
        if (c.writeConfig) {
            // Only the configuration is copied; the data file is never created, so it is what the
            // first row finds missing.
            ASSERT_TRUE(WriteBytes(config, FileBytes(TestDataPath("records/golden.cfg"))));
        }
        const std::size_t told = host.Messages().size();
        EXPECT_FALSE(doc.OpenRecordFilePair(config, nullptr));
        EXPECT_FALSE(doc.Recorder().IsLoaded());
        ASSERT_EQ(host.Messages().size(), told + 1);
        EXPECT_NE(host.Messages().back().text.find(c.named), std::string::npos) << host.Messages().back().text;
    }
}

} // namespace

namespace {

// Goes through the services interface the application uses, with a real document behind it, and
// checks that the results reported match the state of the document.
TEST_F(Morvex3DocTest, TheApplicationOpensFilesThroughTheDocument)
{
    CMorvex3Doc doc;
    bool namesFile = false;
    // The services work on this document and the lambda refers to the local flag, so both are
    // declared first and outlive the services.
    CDocumentServices services(doc, [&namesFile] { return namesFile; });
    const QString golden = temp.File("device.zf2");
    ASSERT_TRUE(WriteBytes(golden, Golden()));
    AcceptUserLevel(dialogs);
    EXPECT_EQ(services.OpenSettingsDocument(golden), DocumentResult::Opened);
    EXPECT_EQ(doc.GetPathName(), golden);
    EXPECT_EQ(doc.Device().GetGroupCount(), 4);

    // A file that is not there: message 35, and the document stays, empty.
    const std::size_t asked = host.Questions().size();
    // LeftEmpty and NoDocument are different answers: a settings file that cannot be opened leaves
    // an empty document to work on, while a file that is no archive, below, yields none. At
    // start-up the application ends the program on the latter.
    EXPECT_EQ(services.OpenSettingsDocument(temp.File("missing.zf2")), DocumentResult::LeftEmpty);
    ASSERT_EQ(host.Questions().size(), asked + 1);
    EXPECT_EQ(host.Questions().back().code, kMsgCannotOpenFile);
    EXPECT_TRUE(doc.IsEmpty());

    // The old archive, and a file that is none.
    const QString archive = temp.File("device.mxs");
    ASSERT_TRUE(WriteBytes(archive, FileBytes(TestDataPath("shell/old-device.mxs"))));
    EXPECT_EQ(services.OpenOtherDocument(archive), DocumentResult::Opened);
    EXPECT_EQ(doc.GetPathName(), archive);
    EXPECT_EQ(doc.Device().GetGroupCount(), 1);
    ASSERT_TRUE(WriteBytes(temp.File("notes.txt"), "not an archive"));
    // The archive opened just before is gone as well: a failed open does not bring the earlier
    // document back.
    EXPECT_EQ(services.OpenOtherDocument(temp.File("notes.txt")), DocumentResult::NoDocument);
    EXPECT_TRUE(doc.IsEmpty());

    // File New after an edit asks first; Cancel keeps the document.
    AcceptUserLevel(dialogs);
    // Opened again because the failed open above emptied the document, and the edit below needs a
    // model to lose.
    ASSERT_EQ(services.OpenSettingsDocument(golden), DocumentResult::Opened);
    CAccessState::Current().SetLevel(kAccessOperator);
    doc.Device().NoteValuesEdited();
    host.Answer({kResultCancel});
    EXPECT_FALSE(services.FileNew());
    EXPECT_EQ(doc.GetPathName(), golden);
    host.Answer({kResultNo});
    // No lets the edits go, so the new document takes over and the old path is dropped, which
    // keeps a later save from landing in the earlier file.
    EXPECT_TRUE(services.FileNew());
    EXPECT_TRUE(doc.GetPathName().isEmpty());
}

} // namespace
