// What the relay's start-up lines mark for the diagnostics, and the log lines they give.

#include "app/service/DiagnosticFindings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Feeds relay start-up lines to a fresh CDiagnosticFindings, case by case, and checks two results:
// the texts TakeLine returns, in order, and the marks left once the last line is taken. MarksOf
// copies the object's getters into a plain Marks, so found and expected state have the same shape.
// Since a finding can depend on the lines before it, the order of lines within a case is part of
// the test.
struct Marks {
    bool cpu = false;
    bool trafo = false;
    bool database = false;
    bool low = false;
    bool high = false;
    std::vector<int> blocks = {};
    bool clock = false;
};

struct Case {
    const char* what;
    std::vector<std::string> lines;
    std::vector<std::string> logged;
    Marks marks;
};

// The initializer is positional, so it has to follow the field order of Marks; swapping two bools
// would still compile. Blocks are collected in ascending order, so a case has to list its expected
// blocks that way too.
Marks MarksOf(const CDiagnosticFindings& f)
{
    Marks m{f.CpuCard(), f.TrafoCard(), f.DatabaseError(), f.LowBlocks(), f.HighBlocks(), {}, f.Clock()};
    for (int b = 0; b < CDiagnosticFindings::kBlocks; ++b) {
        if (f.Block(b))
            m.blocks.push_back(b);
    }
    return m;
}

TEST(DiagnosticFindings, StartupLinesMarkCardsBlocksAndTheClock)
{
    // Marks a case leaves out are expected to be false, and designated initializers have to keep
    // the field order. A repeat is silent only while the block equals the last one told: failures
    // of blocks 2, 2, 3 give two texts. In the case mixing both line kinds, block 1 is already
    // told, so the second line logs nothing yet still marks the CPU card.
    const Case cases[] = {
        {"a clean start", {"**  WARM START", "**  Initialization finished", "!!"}, {}, {}},
        {"bad blocks name the card up to the comma",
         {"!! Too many bad blocks or illegal block format in E2promCpu, 12 blocks",
          "!! Too many bad blocks or illegal block format in E2promTrafo"},
         {"TOO MANY BAD BLOCKS IN \"E2promCpu\"", "TOO MANY BAD BLOCKS IN \"E2promTrafo\""},
         {.cpu = true, .trafo = true, .database = true}},
        {"bad blocks of another store are a database error only",
         {"!! Too many bad blocks or illegal block format in Flash0, x"},
         {"TOO MANY BAD BLOCKS IN \"Flash0\""},
         {.database = true}},
        {"unread blocks 0, 2 and 3 are a database error only",
         {"!! Cannot read DB block 0 from E2promCpu", "!! Cannot read DB block 3 from E2promTrafo"},
         {},
         {.database = true}},
        {"an unread block 1 is the CPU card's, told once however often it comes",
         {"!! Cannot read DB block 1 from E2promCpu, retry", "!! Cannot read DB block 1 from E2promCpu"},
         {"ERROR FOUND ON \"E2promCpu\""},
         {.cpu = true, .database = true}},
        {"an unread block 4 is the transformer card's, another block both cards'",
         {"!! Cannot read DB block 4 from E2promTrafo", "!! Cannot read DB block 7 from E2promX"},
         {"ERROR FOUND ON \"E2promTrafo\"", "ERROR FOUND ON \"E2promX\""},
         {.cpu = true, .trafo = true, .database = true}},
        {"read failures of low and high blocks",
         {"!! E2PROM read failure. Block=2", "!! E2PROM read failure. Block=2", "!! E2PROM read failure. Block=3"},
         {"E2PROM ERROR FOUND ON DATABASE BLOCK 2", "E2PROM ERROR FOUND ON DATABASE BLOCK 3"},
         {.low = true, .high = true, .blocks = {2, 3}}},
        {"a read failure of an unknown block marks both halves and the database",
         {"!! E2PROM read failure. Block=9"},
         {"E2PROM ERROR FOUND ON DATABASE BLOCK 9"},
         {.database = true, .low = true, .high = true}},
        {"the last block told is the one compared, whatever line told it",
         {"!! E2PROM read failure. Block=1", "!! Cannot read DB block 1 from E2promCpu"},
         {"E2PROM ERROR FOUND ON DATABASE BLOCK 1"},
         {.cpu = true, .database = true, .low = true, .blocks = {1}}},
        {"the clock", {"!!  Realtime clock not set"}, {"REALTIME CLOCK ERROR OR CLOCK NOT SET"}, {.clock = true}},
        {"lines without their number or mark tell nothing",
         {"!! E2PROM read failure. Block=", "!! Cannot read DB block x from E2promCpu", "!! Realtime clock",
          " !! E2PROM read failure. Block=1"},
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new object for each case keeps marks and the last block told from leaking into the
        // next one.
        CDiagnosticFindings findings;
        std::vector<std::string> logged;
        for (const std::string& line : c.lines) {
            // A line may set a mark and still return no text, so logged can be shorter than the
            // lines.
            if (const auto text = findings.TakeLine(line))
                logged.push_back(*text);
        }
        EXPECT_EQ(logged, c.logged);
        const Marks m = MarksOf(findings);
        EXPECT_EQ(m.cpu, c.marks.cpu);
        EXPECT_EQ(m.trafo, c.marks.trafo);
        EXPECT_EQ(m.database, c.marks.database);
        EXPECT_EQ(m.low, c.marks.low);
        EXPECT_EQ(m.high, c.marks.high);
        EXPECT_EQ(m.blocks, c.marks.blocks);
        EXPECT_EQ(m.clock, c.marks.clock);
        // Blocks are left out here because each case that expects one also expects its low or high
        // half.
        const bool any = c.marks.cpu || c.marks.trafo || c.marks.database || c.marks.low || c.marks.high || c.marks.clock;
        EXPECT_EQ(findings.AnyMarked(), any);
    }
}

} // namespace
