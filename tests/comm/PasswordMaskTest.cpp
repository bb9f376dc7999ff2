/*
 * Checks that passwords in line text are replaced star for character, so the text keeps its
 * length. A set command of a password item is recognised by its form, while the password sent last
 * is masked by its value wherever it turns up. The second way rests on state that NoteSent renews,
 * so there the order of calls matters.
 */
#include "comm/PasswordMask.h"

#include <gtest/gtest.h>

namespace {

struct MaskCase {
    const char* text;
    const char* masked;
};

std::string Masked(const CPasswordMask& mask, std::string text)
{
    mask.Apply(text);
    return text;
}

} // namespace

TEST(PasswordMask, SetCommandsOfPasswordItemsLoseTheirValue)
{
    CPasswordMask mask;
    mask.SetPasswordItems({"Passwd"});
    // The value runs from the '=' to the line's end, with spaces, quotes and a SPA-bus checksum
    // included: "42:5A" becomes five stars. The item name has to match whole, but upper and lower
    // case are alike.
    const MaskCase cases[] = {
        {"s pwd=1234", "s pwd=****"},
        {"s PWD=1234\r\nnext", "s PWD=****\r\nnext"},
        {"s pwd[1]=ab", "s pwd[1]=**"},
        {"s  pwd = x y", "s  pwd =****"},
        {"s Passwd=\"a b\"", "s Passwd=*****"},
        {"echo\r\ns pwd=9\r\n> ", "echo\r\ns pwd=*\r\n> "},
        {">1WM1:s pwd=42:5A\r", ">1WM1:s pwd=*****\r"},  // inside a SPA-bus frame
        {"s pwd=", "s pwd="},
        {"s pwdx=1", "s pwdx=1"},
        {"s mypwd=1", "s mypwd=1"},
        {"xs pwd=1", "xs pwd=1"},
        {"g pwd", "g pwd"},
        {"s Iabc=1", "s Iabc=1"},
    };
    for (const MaskCase& c : cases)
        EXPECT_EQ(Masked(mask, c.text), c.masked) << c.text;
    EXPECT_TRUE(mask.IsPasswordItem("passwd"));
    EXPECT_FALSE(mask.IsPasswordItem("Password"));
}

TEST(PasswordMask, ThePasswordLastSentIsMaskedWhereverItComesBack)
{
    CPasswordMask mask;
    mask.NoteSent("s pwd=1234\r\n");
    EXPECT_TRUE(mask.SentPassword());
    // A beginning of the password is masked too when the text ends with it.
    const MaskCase afterSet[] = {
        {"s pxd=1234 garbled", "s pxd=**** garbled"},  // a damaged echo
        {"noise 1234 noise 1234", "noise **** noise ****"},
        {"cut s pwd=12", "cut s pwd=**"},
        {"ends with 12", "ends with **"},  // an echo cut inside the password
    };
    for (const MaskCase& c : afterSet)
        EXPECT_EQ(Masked(mask, c.text), c.masked) << c.text;

    // The next line is no set command, so the mark alone tells that it is a password. The mark
    // outlasts ApplyToOutgoing and is used up by NoteSent.
    mask.MarkNextLineAsPassword();
    std::string outgoing = "hunter2";
    mask.ApplyToOutgoing(outgoing);
    EXPECT_EQ(outgoing, "*******");
    mask.NoteSent("hunter2\r\n");
    EXPECT_FALSE(mask.IsAnswerPending());
    EXPECT_EQ(Masked(mask, "hunter2\r\nApplication: "), "*******\r\nApplication: ");

    // A retry of the same line keeps it secret; another line ends that.
    mask.NoteSent("hunter2\r\n");
    EXPECT_EQ(Masked(mask, "hunt"), "****");
    mask.NoteSent("v\r\n");
    EXPECT_FALSE(mask.SentPassword());
    EXPECT_EQ(Masked(mask, "hunter2"), "hunter2");
}
