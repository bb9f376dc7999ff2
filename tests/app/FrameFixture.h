#pragma once
// A document with a device of named groups, its frame and a view that counts what the frame
// asks of its window, for the tests of the frame's commands, the group list and the caption.

#include "app/application/FrameFeatures.h"
#include "app/frame/MainFrame.h"
#include "app/document/Morvex3Doc.h"
#include "model/ParamGroup.h"
#include "shell/ProgramOptions.h"

#include <memory>
#include <string>
#include <vector>

class CCountingFrameView : public CNoFrameView {
public:
    void RepaintGroupList() override { ++groupListPaints; }
    void RepaintCaption() override { ++captionPaints; }
    void ShowViewMode(int mode) override { shownMode = mode; }
    void UpdateCommands() override { ++commandUpdates; }
    void RunAboutDialog() override { ++aboutRuns; }
    void EndParamEdit() override { ++paramEditEnds; }

    int groupListPaints = 0;
    int captionPaints = 0;
    int shownMode = -1;
    int commandUpdates = 0;
    int aboutRuns = 0;
    int paramEditEnds = 0;
};

struct TestGroup {
    std::string description;
    int folder = 0;
    bool selected = false;
};

class CFrameFixture {
public:
    CFrameFixture()
    {
        frame.SetProgramOptions(&options);
        frame.SetView(&view);
    }

    // Group 0 is the menu's root; the given groups follow as 1, 2, ...
    void SetGroups(const std::vector<TestGroup>& groups, bool withFolders = false)
    {
        CDevice& device = document.Device();
        device.Clear();
        Add({"Root", 0, false});
        for (const TestGroup& group : groups)
            Add(group);
        device.SetFolderView(withFolders);
    }

    std::vector<QString> RowTexts()
    {
        std::vector<QString> texts;
        for (const auto& row : frame.GroupList().Rows())
            texts.push_back(row.text);
        return texts;
    }

    CMorvex3Doc document;
    ProgramOptions options;
    CCountingFrameView view;
    CMainFrame frame{document};
    CFrameFeatures features{frame};

private:
    void Add(const TestGroup& wanted)
    {
        auto group = std::make_unique<CParamGroup>();
        group->SetDescription(wanted.description);
        group->SetFolder(wanted.folder);
        group->SetSelected(wanted.selected);
        document.Device().AddGroup(std::move(group));
    }
};
