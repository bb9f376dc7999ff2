// The virtual measurement form in the main window: the third column of the parameter row, the
// frame's own view, given its width by the window's width whenever the window is resized.

#include "app/frame/ui/MainFrameWindow.h"
#include "records/ui/VirtualMeasForm.h"

#include "../FrameFixture.h"

#include <QCoreApplication>
#include <QSplitter>
#include <gtest/gtest.h>

namespace {

class VirtualMeasPaneTest : public ::testing::Test, protected CFrameFixture {
protected:
    // The widths of the parameter pane and the form after the window took `width`.
    std::pair<int, int> ResizeTo(int width)
    {
        window.resize(width, 600);
        QCoreApplication::processEvents();
        const QList<int> sizes = window.ParameterRow()->sizes();
        return {sizes[1], sizes[2]};
    }

    CMainFrameWindow window{frame, nullptr, nullptr};
};

TEST_F(VirtualMeasPaneTest, TheFormSitsBesideTheParameterPaneAndFollowsTheWindowsWidth)
{
    QSplitter* row = window.ParameterRow();
    ASSERT_EQ(row->count(), 3);
    EXPECT_EQ(row->widget(2), window.VirtualMeasForm());
    EXPECT_EQ(document.VirtualMeas(), &frame.VirtualMeasView());
    window.show();
    // Off, the form is kept between min(b, 20) and min(b, 180) of the two panes' width a (b = a / 2
    // from 940 on, a - 470 from 510, else 40): widened to min(b, 180) when narrower, narrowed to the
    // upper bound when wider, else left alone.
    struct Case {
        int window;
        int form;  // 0: a - 470
    } const cases[] = {{1600, 180}, {900, 0}, {700, 40}, {1400, 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        const auto [param, form] = ResizeTo(c.window);
        EXPECT_EQ(form, c.form != 0 ? c.form : param + form - 470);
        EXPECT_GT(param, 300);
    }
}

} // namespace
