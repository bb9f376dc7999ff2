// The device library's Open Device from Project as the frame carries it out: the current file's
// save question first, then the chosen document opened as File Open opens one.

#include "app/application/AppServices.h"

#include "FrameFixture.h"

#include <gtest/gtest.h>

namespace {

class CRecordingServices : public CPendingAppServices {
public:
    bool SaveModified() override { return keepGoing; }
    DocumentResult OpenSettingsDocument(const QString& path) override
    {
        opened.push_back(path);
        return result;
    }

    bool keepGoing = true;
    DocumentResult result = DocumentResult::Opened;
    std::vector<QString> opened;
};

} // namespace

TEST(FrameLibrary, AChosenDocumentOpensOnlyWhenTheOldOneMayGo)
{
    struct Case {
        const char* what;
        bool keepGoing;
        DocumentResult result;
        bool opened;
        size_t reads;
    };
    const Case cases[] = {
        {"opened", true, DocumentResult::Opened, true, 1},
        {"the save question cancelled", false, DocumentResult::Opened, false, 0},
        {"the file could not be read", true, DocumentResult::LeftEmpty, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CFrameFixture f;
        f.SetGroups({{"Protection"}});
        CRecordingServices services;
        services.keepGoing = c.keepGoing;
        services.result = c.result;
        f.frame.SetAppServices(&services);
        f.document.SetPathName("/old/feeder.zf2", false);
        const QString chosen = "/library/Plant/Bay 1/feeder-0.zf2";
        EXPECT_EQ(f.features.library.OpenLibraryDocument(chosen), c.opened);
        EXPECT_EQ(services.opened.size(), c.reads);
        EXPECT_EQ(f.document.GetPathName(), c.opened ? chosen : (c.keepGoing ? QString() : "/old/feeder.zf2"));
        // An in-place editor on the old groups is closed before they are freed, and only then.
        EXPECT_EQ(f.view.paramEditEnds, c.keepGoing ? 1 : 0);
        EXPECT_EQ(f.document.Device().GetGroupCount() == 0, c.keepGoing);
    }
}
