// The template language: assignments, conditions, filtering, the searches and the value rewrite.

#include "xrio/ConfigTemplate.h"
#include "xrio/ConfigTemplateFiles.h"

#include "TempFolder.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// Goes through SetAssignment in the given order, so repeated keys and empty values are treated as
// they are in use; the result can be shorter than the list.
CConfigAssignments Assigned(std::initializer_list<const char*> texts)
{
    CConfigAssignments assignments;
    for (const char* text : texts)
        assignments.SetAssignment(text);
    return assignments;
}

TemplateLines Lines(std::initializer_list<const char*> lines)
{
    return TemplateLines(lines.begin(), lines.end());
}

} // namespace

TEST(ConfigAssignments, OneAssignmentPerKeyInOrderOfTheLastChange)
{
    // "A=3" replaces "A=1" and moves behind "B=2". "C=" and "D" carry no value and add nothing,
    // while "E=5=extra" is stored whole.
    CConfigAssignments a = Assigned({"A=1", "B=2", "A=3", "C=", "D", "E=5=extra"});
    EXPECT_EQ(a.Items(), (std::vector<std::string>{"B=2", "A=3", "E=5=extra"}));
    a.SetAssignment("B=");  // an empty value keeps the old one
    a.RemoveAssignment("A");
    a.RemoveAssignment("missing");
    EXPECT_EQ(a.Items(), (std::vector<std::string>{"B=2", "E=5=extra"}));
    // The key ends at the first '=' and the value at the second, so ValueOf drops the "=W" that
    // Items() would still show. A text without '=' is all key.
    EXPECT_EQ(CConfigAssignments::KeyOf("K=V=W"), "K");
    EXPECT_EQ(CConfigAssignments::ValueOf("K=V=W"), "V");
    EXPECT_EQ(CConfigAssignments::KeyOf("bare"), "bare");
}

TEST(ConfigAssignments, ConditionLanguage)
{
    struct Case {
        std::initializer_list<const char*> assignments;
        const char* condition;
        bool holds;
    };
    // Blanks separate terms, of which one has to hold; '_' joins factors, which must all hold. A
    // factor holds when its key is unassigned or its whole text equals the assignment. With Mode=A
    // and B=1, "Mode=A_B" splits into "Mode=A", which holds, and the bare word "B", which fails
    // because B is assigned, so the term fails.
    const Case cases[] = {
        // The worked example: the second term holds.
        {{"ApplOption=Motor", "IO=10DI"}, "ApplOption=Feeder ApplOption=Motor_IO=10DI", true},
        {{"ApplOption=Motor", "IO=10DI"}, "IO=6DI+4DO", false},
        {{"ApplOption=Motor"}, "ApplOption=Feeder", false},
        {{"ApplOption=Motor"}, "Other=1", true},  // unassigned keys hold
        {{}, "Anything=1", true},
        // Bare words hold only while unassigned.
        {{}, "Arc", true},
        {{"Arc=Yes"}, "Arc", false},
        // '_' joins factors, so a value with '_' is a value and a bare word.
        {{"Mode=A"}, "Mode=A_B", true},
        {{"Mode=A", "B=1"}, "Mode=A_B", false},
        {{"Mode=A_B"}, "Mode=A_B", false},
        // Empty terms (a trailing or doubled blank) hold, as does an empty condition.
        {{"X=1"}, "X=2 ", true},
        {{"X=1"}, "X=2  X=3", true},
        {{"X=1"}, "", true},
        // The whole assignment is compared, a second '=' included.
        {{"K=V=W"}, "K=V", false},
        {{"K=V=W"}, "K=V=W", true},
    };
    for (const Case& c : cases) {
        const CConfigAssignments a = Assigned(c.assignments);
        EXPECT_EQ(a.EvalCondition(c.condition), c.holds) << '"' << c.condition << '"';
    }
}

TEST(ConfigTemplate, FilteringKeepsTheLinesWhoseConditionsHold)
{
    struct Case {
        const char* name;
        std::initializer_list<const char*> assignments;
        std::initializer_list<const char*> lines;
        std::initializer_list<const char*> kept;
    };
    // Nesting is counted inside a dropped region too. In the second case B is unassigned, so "#if
    // B" would hold by itself, yet "c" goes with the outer region, and the first #end closes only
    // the inner one, so "d" goes as well. In the third case "#if A" holds because A is unassigned
    // and "#if B" fails because B is assigned, so "c" is kept after the inner #end.
    const Case cases[] = {
        {"a false region is dropped, a true one kept",
         {"ApplOption=Motor"},
         {"a", "#if ApplOption=Feeder", "feeder", "#end", "#if Other=1", "other", "#end", "z"},
         {"a", "other", "z"}},
        {"a false outer region drops its nested region whatever it says",
         {"A=0"},
         {"a", "#if A=1", "b", "#if B", "c", "#end", "d", "#end", "e"},
         {"a", "e"}},
        {"a false inner region ends at its own #end",
         {"B=1"},
         {"#if A", "a", "#if B", "b", "#end", "c", "#end", "d"},
         {"a", "c", "d"}},
        {"the condition is trimmed; #ifx and #endif count as #if and #end",
         {"A=1"},
         {"#if   A=2  ", "x", "#endif", "#ifA=1", "y", "#end of it"},
         {"y"}},
        {"blanks before #if make a text line",
         {"A=1"},
         {"  #if A=2", "x", "  #end"},
         {"  #if A=2", "x", "  #end"}},
        {"an #end with nothing open is ignored",
         {"A=1"},
         {"a", "#end", "b", "#if A=2", "c", "#end", "d"},
         {"a", "b", "d"}},
        {"an unclosed region drops to the end", {"A=1"}, {"a", "#if A=2", "b"}, {"a"}},
    };
    for (const Case& c : cases) {
        const CConfigAssignments a = Assigned(c.assignments);
        EXPECT_EQ(ApplyTemplate(Lines(c.lines), a), Lines(c.kept)) << c.name;
    }
}

TEST(ConfigTemplate, SearchesFollowConditionsAndGroups)
{
    const TemplateLines lines = Lines({
        "   GROUP:Ident",
        "     PARAMETER:OrderCode",
        "     Value:ZA-XXXX",
        "     PARAMETER:ApplOption",
        "     Range:ENUM Feeder Motor",
        "  #if Housing=Large",
        "     Range:ENUM Feeder Motor Generator",
        "  #end",
        "     PARAMETER:VoltageMeasMode",
        "     Value:3LN",
        "     PARAMETER:Empty",
        "     PARAMETER:Next",
        "     Range:ENUM A B",
        "   GROUP:ZC_ProtocolX",
        "     PARAMETER:Rear",
        "     Range:ENUM Wrong",
        "  #if Housing=Small",
        "   GROUP:ZC_Protocol",
        "     PARAMETER:Rear",
        "     Range:ENUM SmallOnly",
        "  #end",
        "   GROUP:ZC_Protocol",
        "     PARAMETER:Rear",
        "     Range:ENUM SPA IEC103",
    });
    // With nothing assigned every "#if" here holds, Housing=Large and Housing=Small alike, since
    // an unassigned key satisfies a condition.
    const CConfigAssignments none;
    const CConfigAssignments large = Assigned({"Housing=Large"});
    EXPECT_EQ(GetTemplateValue("OrderCode", "", lines, none), "ZA-XXXX");
    // The first Range line of the record under holding conditions wins; the searches see an
    // "#if" after blanks.
    EXPECT_EQ(GetTemplateEnum("ApplOption", "", lines, none), "Feeder Motor");
    // The conditional Range line stands before the plain one, so it wins for Large; for Small its
    // region is skipped and the search goes on to S.
    const TemplateLines mode = Lines({"PARAMETER:Mode", "  #if Housing=Large", "  Range:ENUM L", "  #end",
                                      "  Range:ENUM S"});
    EXPECT_EQ(GetTemplateEnum("Mode", "", mode, large), "L");
    EXPECT_EQ(GetTemplateEnum("Mode", "", mode, Assigned({"Housing=Small"})), "S");
    EXPECT_EQ(GetTemplateValue("VoltageMeasMode", "", lines, none), "3LN");
    // A record without the line ends at the next parameter.
    EXPECT_EQ(GetTemplateEnum("Empty", "", lines, none), "");
    // An unknown parameter gives the same empty text as a record without a Range line, so a caller
    // cannot tell the two apart.
    EXPECT_EQ(GetTemplateEnum("Missing", "", lines, none), "");
    // With a group: the first holding group line whose name starts with the group's.
    EXPECT_EQ(GetTemplateEnum("Rear", "ZC_Protocol", lines, none), "Wrong");
    EXPECT_EQ(GetTemplateEnum("Rear", "ZC_Protocol", lines, large), "Wrong");
    EXPECT_EQ(GetTemplateEnum("Rear", "NoSuchGroup", lines, none), "");
    // Starts just behind the GROUP:ZC_ProtocolX line. The first Rear record now belongs to no
    // group in the list, so a search with a group has to pass over it and its "Wrong".
    const TemplateLines grouped(lines.begin() + 14, lines.end());
    EXPECT_EQ(GetTemplateEnum("Rear", "ZC_Protocol", grouped, large), "SPA IEC103");
    EXPECT_EQ(GetTemplateEnum("Rear", "ZC_Protocol", grouped, Assigned({"Housing=Small"})), "SmallOnly");

    CConfigConditionStack stack(large);
    // The index is that of the group line itself: 21 in the full list, less the 14 lines cut off.
    // The group line at index 3 is passed over because its Housing=Small region fails for Large.
    EXPECT_EQ(FindTemplateGroup("ZC_Protocol", grouped, stack), 7);
    // The stack has followed the skipped region to its "#end", so it is back to keeping lines and
    // a search can go on from the group with it.
    EXPECT_TRUE(stack.Keeping());
}

TEST(ConfigTemplate, SetTemplateValueRewritesTheRecordsValueLines)
{
    TemplateLines lines = Lines({"PARAMETER:OrderCode", "Value:old", "ValuePrev:keep", "#if X", "  Value:second",
                                 "PARAMETER:Other", "Value:other", "  PARAMETER:OrderCode", "Value:again"});
    // No assignments are passed, so the Value line under "#if X" is rewritten too, and the new
    // value is there whichever region is kept later. "ValuePrev:" does not match because the colon
    // belongs to the match, leading blanks stay, and a second record of the same name is also
    // rewritten.
    SetTemplateValue("OrderCode", "ZA-1", lines);
    EXPECT_EQ(lines, Lines({"PARAMETER:OrderCode", "Value:ZA-1", "ValuePrev:keep", "#if X", "  Value:ZA-1",
                            "PARAMETER:Other", "Value:other", "  PARAMETER:OrderCode", "Value:ZA-1"}));
}

TEST(ConfigTemplateFiles, VersionsOfTheTypeHighestLast)
{
    TempFolder folder;
    // The listing looks at names only, so empty files are enough. "T_.zfm" has no version,
    // "T_3.0.ZFM" and "T_4.0.zfm.bak" do not end in the exact extension, and "TX_9.zfm" is another
    // type. "t_0.5.zfm" counts for T, because the type is matched without regard to case.
    for (const char* name : {"T_1.9.zfm", "T_1.10.zfm", "T_2.0.zfm", "T_.zfm", "T_3.0.ZFM", "T_4.0.zfm.bak",
                             "TX_9.zfm", "A_B_3.1.zfm", "A_B_3.0.zfm", "t_0.5.zfm"}) {
        QFile file(folder.File(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(ListTemplateVersions(folder.Path(), "T"), (std::vector<std::string>{"0.5", "1.9", "1.10", "2.0"}));
    // A type with '_' keeps its whole version (and "A" sees the versions as "B_...").
    EXPECT_EQ(ListTemplateVersions(folder.Path(), "A_B"), (std::vector<std::string>{"3.0", "3.1"}));
    // The files of T lie in the folder, but a type that carries a path part gets an empty list.
    EXPECT_EQ(ListTemplateVersions(folder.Path(), "../T"), std::vector<std::string>{});
    EXPECT_EQ(ListTemplateVersions(folder.Path(), "none"), std::vector<std::string>{});
    EXPECT_EQ(TemplatePath(folder.Path(), "T", "2.0"), folder.File("T_2.0.zfm"));
    // The path has the file's own spelling, "T", although the type was asked for as "t".
    EXPECT_EQ(TemplatePath(folder.Path(), "t", "1.10"), folder.File("T_1.10.zfm"));
    EXPECT_FALSE(TemplatePath(folder.Path(), "..", "/x"));
}

TEST(ConfigTemplateFiles, LinesLoseCrAndLfOnly)
{
    TempFolder folder;
    QFile file(folder.File("t.zfm"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Lines end at LF and lose a CR directly before it; a CR in the middle of a line stays. The
    // byte E4 comes through undecoded, and the last line counts without a line end.
    file.write("a\r\nb\xE4\n\r\nc\rd\n\nlast");
    file.close();
    EXPECT_EQ(ReadTemplateLines(folder.File("t.zfm")), Lines({"a", "b\xE4", "", "c\rd", "", "last"}));
    EXPECT_FALSE(ReadTemplateLines(folder.File("missing.zfm")));
}

TEST(ConfigTemplateFiles, VersionOrder)
{
    // Number parts are compared as numbers, so 1.9 comes before 1.10 although '9' sorts after '1'
    // as text. Letters decide between equal numbers, and a version that is the beginning of
    // another comes first, as "2" before "2.0".
    const std::pair<const char*, const char*> ascending[] = {
        {"1.9", "1.10"}, {"1.0", "2.0"}, {"2", "2.0"}, {"1.2a", "1.2b"}, {"09", "10"}, {"1.0", "1.0a"}};
    for (const auto& [low, high] : ascending) {
        EXPECT_TRUE(VersionLess(low, high)) << low << " < " << high;
        // The reverse is tested as well, so an order that says "less" both ways does not pass.
        EXPECT_FALSE(VersionLess(high, low)) << high << " < " << low;
    }
    // A version must not be less than itself, which std::sort requires of its comparison.
    EXPECT_FALSE(VersionLess("1.0", "1.0"));
}
