// The dialog's filters from a request's pairs: a text that names its patterns stays, one that
// does not gets them, so that the dialog does not read the text itself as a pattern.

#include "app/document/FileOpenCommand.h"
#include "common/ui/QtFileChooser.h"

#include <gtest/gtest.h>

TEST(QtFileChooser, FiltersShowTheirPatterns)
{
    const QStringList filters = CQtFileChooser::NameFilters(CFileOpenCommand::OpenRequest());
    ASSERT_EQ(filters.size(), 8);
    EXPECT_EQ(filters[0], "All Relay Files (*.zf2 *.mxs *.log *.cfg *.zrc *.dri)");
    EXPECT_EQ(filters[1], "Document Files (*.zf2)");
    EXPECT_EQ(filters[7], "All Files (*.*)");
}
