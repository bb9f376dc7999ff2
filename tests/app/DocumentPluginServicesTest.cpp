// A plugin's set request in the running program: committed through the parameter view's editor
// against the settings document, with the frame's connection deciding what is written at once.

#include "app/plugins/DocumentPluginServices.h"
#include "app/frame/FrameEditorLink.h"
#include "app/frame/MainFrame.h"
#include "app/document/Morvex3Doc.h"
#include "app/view/ParamViewCore.h"
#include "app/view/ParamViewEditor.h"

#include "../model/PageFixtures.h"
#include "EditorTestSupport.h"
#include "FakeHost.h"

#include "common/Utf8.h"

#include <gtest/gtest.h>

namespace {

class DocumentPluginServicesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Group 0 is the relay's identification, never the current group.
        document.Device().AddGroup(MakeGroup("Ident", "Identification"));
        group = document.Device().AddGroup(MakeGroup("Prot", "Protection"));
        document.SetEmpty(false);
        document.SetCurrentGroup(1);
        core.SetDocument(&document);
        editor.SetFrame(&link);
    }

    ScopedFakeHost host;
    CMorvex3Doc document;
    CMainFrame frame{document};
    CFrameEditorLink link{frame};
    CParamViewCore core;
    CParamViewEditor editor{core};
    CDocumentPluginServices services{document, frame, editor};
    CParamGroup* group = nullptr;
};

} // namespace

TEST_F(DocumentPluginServicesTest, ASetIsCommittedAsATypedValue)
{
    struct Case {
        const char* what;
        bool writtenWithChanges;
        const char* typed;
        bool stored;
        const char* value;
        int messages;
    };
    // Offline: a value written with the other changes is clamped and marked; one written at once
    // needs the connection and is refused with the editor's message, storing nothing.
    const Case cases[] = {
        {"with the changes", true, "7", true, "5", 0},
        {"at once, offline", false, "3", false, "1", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CParameter& item = AddValueItem(*group, c.what, "RANGE 0 5", "1");
        if (!c.writtenWithChanges)
            item.ClearWriteFlags(kWriteWithChanges);
        document.SetSavedAndUntitled(false);
        const size_t before = host.Messages().size();
        ASSERT_EQ(services.FindParamByName(Utf8ToUtf16(c.what)), &item);
        EXPECT_EQ(services.CommitValue(item, 0, Utf8ToUtf16(c.typed)), c.stored);
        EXPECT_EQ(Utf16ToUtf8(item.GetValueList().GetLine(0)), c.value);
        EXPECT_EQ(item.TestWriteFlags(kWriteChanged), c.stored);
        if (c.stored) {
            EXPECT_TRUE(document.IsModified());
        }
        EXPECT_EQ(host.Messages().size() - before, static_cast<size_t>(c.messages));
        document.SetModifiedFlag(false);
    }
}

TEST_F(DocumentPluginServicesTest, TheCurrentGroupIsTheDocumentsAndNoModelAnswersNothing)
{
    EXPECT_TRUE(services.HasDeviceModel());
    EXPECT_EQ(services.CurrentGroup(), 1);
    EXPECT_EQ(services.CurrentGroupName(), "Prot");
    document.SetEmpty(true);
    EXPECT_FALSE(services.HasDeviceModel());
    EXPECT_EQ(services.FindParamByName(u"Prot"), nullptr);
}
