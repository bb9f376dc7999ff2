/*
 * Checks how the answer of the options dialog becomes the model's option mask, and which flags the
 * dialog is first given. The dialog is a callback that edits CSclOptionFlags in place and returns
 * true for OK. Each case builds a one-item device, since the edition picks the preset, then runs
 * the dialog and compares.
 */
#include "iec61850/SclModel.h"

#include "SclWriterSupport.h"

#include <gtest/gtest.h>

#include <functional>

TEST(SclOptions, TheMaskFollowsTheDialogsChoices)
{
    struct Case {
        const char* what;
        const char* edition;
        std::function<bool(CSclOptionFlags&)> answer;  // none: no dialog installed
        bool ok;
        uint32_t options;
    } cases[] = {
        {"Edition 1, OK", "Ed1", [](CSclOptionFlags&) { return true; }, true, 0},
        {"Edition 2, OK", "Ed2", [](CSclOptionFlags&) { return true; }, true, 62},
        {"Edition 2.1, OK", "Ed2.1", [](CSclOptionFlags&) { return true; }, true, 62},
        {"Edition 2, extensions off, indexes on", "Ed2",
         [](CSclOptionFlags& f) {
             // Clearing this flag alone drops the sub-options that are still set: 62 falls to 0,
             // and the indexes add 1.
             f.edition2 = false;
             f.rcbIndexes = true;
             return true;
         },
         true, 1},
        {"Edition 1, extensions on, owner off", "Ed1",
         [](CSclOptionFlags& f) {
             // An Edition 1 dialog opens with the sub-options set but masked out, so this flag
             // lets them through; without the owner bit the mask is 126.
             f.edition2 = true;
             f.ownerInfo = false;
             return true;
         },
         true, 2 | 4 | 8 | 16 | 32 | 64},
        {"Edition 2, Cancel", "Ed2", [](CSclOptionFlags&) { return false; }, false, 0},
        {"Edition 2, changed then Cancel", "Ed2",
         [](CSclOptionFlags& f) {
             f.rcbIndexes = true;
             return false;
         },
         false, 0},
        {"no dialog", "Ed2", nullptr, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<CDevice> device = DeviceWith({{"I61850Edition", {Utf8ToUtf16(c.edition)}, "ENUM Ed1 Ed2 Ed2.1"}});
        CSclModel model(device.get());
        if (c.answer)
            model.SetOptionsChooser(c.answer);
        EXPECT_EQ(model.RunOptionsDialog(true), c.ok);
        EXPECT_EQ(model.Options(), c.options);
        // The argument of RunOptionsDialog sets the mode even after Cancel or with no dialog at
        // all.
        EXPECT_TRUE(model.IidMode());
    }
}

TEST(SclOptions, TheDialogOpensWithThePresetOfTheEdition)
{
    for (const auto& [edition, edition2, subOptions] :
         {std::tuple{"Ed1", false, true}, std::tuple{"Ed2", true, false}}) {
        SCOPED_TRACE(edition);
        const std::unique_ptr<CDevice> device = DeviceWith({{"I61850Edition", {Utf8ToUtf16(edition)}, "ENUM Ed1 Ed2 Ed2.1"}});
        CSclModel model(device.get());
        CSclOptionFlags shown;
        model.SetOptionsChooser([&shown](CSclOptionFlags& f) {
            // The copy is taken before the answer; Cancel is enough, as only the opening flags
            // matter here.
            shown = f;
            return false;
        });
        model.RunOptionsDialog(false);
        EXPECT_FALSE(model.IidMode());
        EXPECT_FALSE(shown.rcbIndexes);
        EXPECT_EQ(shown.edition2, edition2);
        EXPECT_TRUE(shown.clientServices);
        EXPECT_TRUE(shown.allGooseInputs);
        EXPECT_TRUE(shown.dynAssociations);
        EXPECT_TRUE(shown.rcbNamingInfo);
        // The preset 62 leaves ResvTms and owner off; a new dialog has them on.
        EXPECT_EQ(shown.resvTmsInfo, subOptions);
        EXPECT_EQ(shown.ownerInfo, subOptions);
    }
}
