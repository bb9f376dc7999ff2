// The hit test of a drawn page: page points to the item and the value cell drawn there.

#include "PageFixtures.h"

#include <gtest/gtest.h>

TEST(GroupHitTest, PointsToItemsAndCells)
{
    auto group = MakeGroup("G", "Group");
    AddRow(*group, "One", "One element", "1");                 // row 0: y 60-80
    AddRow(*group, "Two", "Two elements", "1\r\n2");           // rows 1-2: y 80-120
    AddRow(*group, "Hdr", "Section", "", "", kTypeSectionHeading); // row 3, no cells
    AddRow(*group, "Cells", "Four cells", "a\r\nb\r\nc\r\nd");  // rows 4-7: y 140-220
    RecordPage(*group);
    // A painter of several cells on one row enters their right edges.
    group->SetCellEdge(3, 0, 470);
    group->SetCellEdge(3, 1, 600);
    group->SetCellEdge(3, 2, 730);
    group->SetCellEdge(3, 3, 32767);

    struct Case {
        const char* name;
        int x, y;
        int item;    // -1: none
        int element;
    };
    const Case cases[] = {
        {"inside the first row", 300, 70, 0, 0},
        {"left of the values, on the description", 30, 70, 0, 0},
        {"on the row's top line", 300, 60, -1, 0},
        {"on the next row's top line", 300, 80, -1, 0},
        {"just above the bottom", 300, 79, 0, 0},
        {"at the value column's right edge", 420, 70, -1, 0},
        {"one left of it", 419, 70, 0, 0},
        {"second element's row is not the item's row", 300, 100, -1, 0},
        {"right of the first cell of two elements", 450, 90, 1, 1},
        {"a section heading has no cells", 300, 130, -1, 0},
        {"first of four cells", 460, 150, 3, 0},
        {"on the edge between two cells", 470, 150, -1, 0},
        {"second cell", 471, 150, 3, 1},
        {"third cell", 729, 150, 3, 2},
        {"fourth cell", 5000, 150, 3, 3},
        {"above the page", 300, 10, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int element = -1;
        CParameter* found = group->ParamFromPoint(c.x, c.y, element);
        EXPECT_EQ(found, c.item < 0 ? nullptr : group->GetParam(c.item));
        if (found != nullptr) {
            EXPECT_EQ(element, c.element);
        }
    }
}

TEST(GroupHitTest, CellsPastTheTableEndAtItsLastCell)
{
    // An item of more elements than cells answers with the last cell the table holds.
    auto group = MakeGroup("G", "Group");
    AddRow(*group, "Many", "Many elements", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7");
    RecordPage(*group);
    for (int k = 0; k < CParamGroup::kCellsPerRow; ++k)
        group->SetCellEdge(0, k, 500 + 100 * k);
    int element = -1;
    EXPECT_EQ(group->ParamFromPoint(850, 70, element), group->GetParam(0));
    EXPECT_EQ(element, 4);
    EXPECT_EQ(group->ParamFromPoint(950, 70, element), nullptr);
}
