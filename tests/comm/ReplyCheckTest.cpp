// What a reply on a line without the checksum prompt must look like to be taken: describe and get
// replies, whole and damaged by one byte the way a bad line damages them.

#include "comm/ReplyCheck.h"

#include <gtest/gtest.h>

namespace {

using Kind = CReplyCheck::ValueKind;

// Builds a whole describe reply around the four fields the cases vary; description, label and a
// length of 1 stay fixed. A case that damages one field so leaves the other lines intact, and its
// verdict hangs on that field alone.
std::string Described(const std::string& access, const std::string& range, const std::string& value,
                      const std::string& unit = "xIn")
{
    // The text must open with the 12 bytes "DESCRIPTION:", since one case overwrites exactly that
    // many by count to damage the keyword. Another opening would shift the damage to a different
    // place in the reply.
    return "DESCRIPTION: Pick-up of stage 1\r\nUNIT: " + unit + "\r\nLABEL: I>\r\nLENGTH: 1\r\nACCESS: " + access +
           "\r\nRANGE: " + range + "\r\nVALUE: " + value + "\r\n";
}

// Sets accepted and refused replies side by side to mark the border. An unfamiliar range word such
// as LIST passes, while near misses of known ones fail: RATGE is one byte from RANGE, and STR is a
// cut STRING. Likewise a numbered RANGE1 line is taken after RANGE, but RANGE2 without a RANGE1 is
// refused.
TEST(ReplyCheck, ADescriptionIsTakenOnlyWhenItCanBeTheRelays)
{
    // Four choices: DT, NI, IEC NI and IEC VI. The quotes hold the last two together across their
    // blanks, and a value may come with or without them. "IEC N" equals none of the four and is
    // refused.
    const std::string curve = "ENUM DT NI \"IEC NI\" \"IEC VI\"";
    struct Case {
        const char* name;
        std::string reply;
        // The verdict IsDescription must give. The two damaged choices carry the same stray byte,
        // once raw as 84 and once as C2 84, its UTF-8 form, so both spellings have to be refused.
        bool taken;
    } const cases[] = {
        {"a setting", Described("R OpW", "RANGE 0.05 40.00", "1.20"), true},
        {"a choice with a blank", Described("R OpW", curve, "IEC NI"), true},
        {"a quoted choice", Described("R OpW", curve, "\"IEC VI\""), true},
        {"a text", Described("R CoW", "STRING", "Feeder K12"), true},
        {"a command", Described("R OpC", "", "-"), true},
        {"a keyword of the relay's own", Described("R", "LIST", "a\r\nb"), true},
        {"a list value that is no choice", Described("R", "ENUM Trip1 Trip2 Trip3", "3"), true},
        {"a group", "DESCRIPTION: Protection\r\nUNIT:\r\nLABEL:\r\nLENGTH: 1\r\nACCESS: R\r\nRANGE: GROUP\r\n"
                    "VALUE: Stage1Pickup\r\n9\r\nStage1Delay\r\n", true},
        {"several elements", "LENGTH: 3\r\nACCESS: R OpW\r\nRANGE: RANGE 0.1 300.0\r\nVALUE: 0.5\r\n15.0\r\n30.0",
         true},
        {"a damaged keyword", Described("R OpW", "RATGE 0.05 40.00", "1.20"), false},
        {"a keyword with a lost byte", Described("R OpW", "RAGE 0.05 40.00", "1.20"), false},
        {"a keyword with a stray byte", Described("R OpW", "RANG/ 0.05 40.00", "1.20"), false},
        {"a keyword cut short", Described("R CoW", "STR", "Feeder K12"), false},
        {"a keyword run into its first choice", Described("R", "ENUMTrip1 Trip2 Trip3", "Trip1"), false},
        {"a damaged blank before the range", "LENGTH: 1\r\nACCESS: R\r\nRANGE:xRANGE 0 100000\r\nVALUE: 182.4", false},
        {"a damaged blank before a command's range", "LENGTH: 1\r\nACCESS: R CoW\r\nRANGE:xSTRING\r\nVALUE: a", false},
        {"a line of the relay's own", "ACCESS: R\r\nRANGE: RANGE 0 9\r\nSCALE: 10\r\nRANGE1: 0\r\nVALUE: 1", true},
        {"a damaged keyword line", Described("R OpW", "RANGE 0.05 40.00", "1.20").replace(0, 12, "DESCRIPTIOM:"),
         false},
        {"a lost value line", "LENGTH: 1\r\nACCESS: R\r\nRANGE: STRING\r\nVALUE; Feeder K12", false},
        {"range lines out of order", "ACCESS: R\r\nRANGE: ENUM A\r\nRANGE2: B\r\nVALUE: A", false},
        {"a damaged access word", Described("R OpV", "RANGE 0.05 40.00", "1.20"), false},
        {"an access word out of nowhere", Described("@1p", "RANGE 0.05 40.00", "1.20"), false},
        {"a length that is no number", "LENGTH: 1O\r\nACCESS: R\r\nRANGE: RANGE 0 9\r\nVALUE: 1", false},
        {"a number that is none", Described("R OpW", "RANGE 0.05 40.00", "2l.5"), false},
        {"a number with a stray byte", Described("R OpW", "RANGE 0.05 40.00", "0.0(0"), false},
        {"a damaged choice", Described("R OpW", curve, "IEC NI\x84"), false},
        {"a damaged choice as the line passes it on", Described("R OpW", curve, "IEC NI\xC2\x84"), false},
        {"a choice with a lost byte", Described("R OpW", curve, "IEC N"), false},
        {"a unit with a line break", Described("R OpW", "RANGE 0.05 40.00", "1.20", "s\n"), false},
        {"a value with a damaged line end", Described("R OpW", "RANGE 0.1 300.0", "0.5\r15.0"), false},
    };
    // EXPECT rather than ASSERT lets the remaining cases run after a failure, and the name tells
    // which one failed.
    for (const Case& c : cases)
        EXPECT_EQ(CReplyCheck::IsDescription(c.reply), c.taken) << c.name;
}

// The same check judges by the kind of the item: a line end inside a number reply separates
// elements, so "0.5", "15.0" and "-3e2" on three lines pass, while a lone line feed inside a text
// is refused.
TEST(ReplyCheck, AGetReplyIsTakenOnlyWhenItCanBeTheItemsValue)
{
    // Handed over for each kind, though the number and text cases hold values outside the list and
    // still pass. For a choice the match must be exact: "Tesu" differs from "Test" in its last
    // letter and is refused.
    const std::vector<std::string> choices = {"Off", "On", "Test"};
    struct Case {
        const char* name;
        std::string reply;
        // Selects the rule for the reply. An empty reply, an information line before the number
        // and the notice about index 0 are all taken under Number, though none of them is purely
        // numeric.
        Kind kind;
        bool taken;
    } const cases[] = {
        {"a number", "20.5", Kind::Number, true},
        {"an escaped number", "2$30.5", Kind::Number, true},
        {"numbers a line each", "0.5\r\n15.0\r\n-3e2", Kind::Number, true},
        {"an empty reply", "", Kind::Number, true},
        {"the whole value in element 0", "USE INDEX 0 ONLY", Kind::Number, true},
        {"an information line", "**  Busy\r\n1.5", Kind::Number, true},
        {"a choice", "Test", Kind::Choice, true},
        {"a text with a tab", "a\tb", Kind::Text, true},
        {"a garbled number", "2l.5", Kind::Number, false},
        {"a number with two points", "1.2.0", Kind::Number, false},
        {"a garbled choice", "Tesu", Kind::Choice, false},
        {"a text with a lone line feed", "ab\ncd", Kind::Text, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CReplyCheck::IsValueReply(c.reply, c.kind, choices), c.taken) << c.name;
}

// Typed and untyped menus are both valid, so the type's form decides: "Control Control" passes in
// an untyped menu, but "0Control Control" below a typed line is refused. A bare "0" is taken, a
// "0" followed by a blank and nothing else is not.
TEST(ReplyCheck, AMenuIsTakenOnlyWhenEachLineCanBeAGroupsLine)
{
    // In the last case the blank after \x01 ends the escape. Without it the compiler would read
    // the f of "fication" as another hex digit and the byte would become 1F.
    struct Case {
        const char* name;
        std::string reply;
        bool taken;
    } const cases[] = {
        {"typed lines", "34 Ident Identification\r\n0 Control Control and reclosing\r\n4 Matrix", true},
        {"lines with folders", "34 F1 Ident Identification\r\n0 F2 Control Control", true},
        {"lines without types", "Ident Identification\r\nControl Control and reclosing", true},
        {"a lost blank after the type", "34 Ident Identification\r\n0Control Control", false},
        {"a type without a name", "34 Ident Identification\r\n0", true},
        {"a type with a blank alone", "34 Ident Identification\r\n0 ", false},
        {"a damaged line end", "34 Ident Identification\n0 Control Control", false},
        {"a control byte in a title", "34 Ident Identi\x01 fication", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CReplyCheck::IsMenu(c.reply), c.taken) << c.name;
}

} // namespace
