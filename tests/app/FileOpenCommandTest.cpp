// Which files opened through File Open become the document's path, so that a later Save writes
// there: only settings documents that opened.

#include "common/FileChooser.h"
#include "app/document/FileOpenCommand.h"

#include <gtest/gtest.h>

TEST(FileOpenCommand, OnlyAnOpenedSettingsDocumentBecomesTheDocumentsPath)
{
    // Each row holds the path, whether it opened, and whether it becomes the document's path. An
    // "mxs" file takes the path as well, though FileKindOf sorts it under Other, so the kind alone
    // cannot decide this.
    const std::tuple<const char*, bool, bool> cases[] = {
        {"/data/K12.zf2", true, true},       {"/data/K12.ZF2", true, true},
        {"/data/old.mxs", true, true},       {"/data/K12.zf2", false, false},
        {"/data/old.mxs", false, false},     {"/data/serial.log", true, false},
        {"/data/fault.cfg", true, false},    {"/data/fault.zrc", true, false},
        {"/data/fault.dri", true, false},    {"/data/setup.run", true, false},
        {"/data/firmware.zef", true, false}, {"/data/texts.zlf", true, false},
    };
    for (const auto& [path, opened, takes] : cases)
        EXPECT_EQ(CFileOpenCommand::TakesDocumentPath(path, opened), takes) << path << " opened " << opened;

    const FileDialogRequest request = CFileOpenCommand::OpenRequest();
    EXPECT_EQ(request.kind, FileDialogRequest::Kind::Open);
    EXPECT_TRUE(request.defaultExtension.isEmpty());
    ASSERT_EQ(request.filters.size(), 8U);
    // The first filter gathers documents, logs and records but leaves out "run", "zef" and "zlf";
    // the last one shows any file.
    EXPECT_EQ(request.filters.front().second, "*.zf2;*.mxs;*.log;*.cfg;*.zrc;*.dri");
    EXPECT_EQ(request.filters.back().second, "*.*");
}
