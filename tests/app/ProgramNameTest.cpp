/*
 * Runs a table of executable paths through CProgramName::FromExecutablePath and compares the
 * resulting name text and five edition flags with each row, the path being printed on failure so
 * that the row can be found.
 */
#include "app/application/ProgramName.h"

#include <gtest/gtest.h>

TEST(ProgramName, EditionsByTheExecutablesName)
{
    struct Case {
        const char* path;
        const char* name;
        bool oem, beta, sys, main, tavoline;
    };
    // The flags are not exclusive: "x_sys" is both OEM and sys, while a bare "_sys" is OEM alone.
    // Case is ignored for "Zoltcfg" and "_sys" but counts for "Tavoline", whose ".bin" is dropped
    // from the name.
    const Case cases[] = {
        {"/usr/bin/Zoltcfg", "Zoltcfg", false, false, false, true, false},
        {"/opt/zolt/ZOLTCFG", "ZOLTCFG", false, false, false, true, false},
        {"/opt/Zoltcfg_sys", "Zoltcfg_sys", false, false, true, false, false},
        {"/opt/Zoltcfg_SYS", "Zoltcfg_SYS", false, false, true, false, false},
        {"/opt/Zoltcfg_beta", "Zoltcfg_beta", false, true, false, false, false},
        {"/opt/_beta", "_beta", true, false, false, false, false},
        {"/opt/_sys", "_sys", true, false, false, false, false},
        {"/opt/x_sys", "x_sys", true, false, true, false, false},
        {"/opt/RelayTool", "RelayTool", true, false, false, false, false},
        {"/opt/Tavoline.bin", "Tavoline", true, false, false, false, true},
        {"/opt/tavoline", "tavoline", true, false, false, false, false},
    };
    for (const Case& c : cases) {
        const CProgramName name = CProgramName::FromExecutablePath(QString::fromUtf8(c.path));
        EXPECT_EQ(name.Text().toStdString(), c.name) << c.path;
        EXPECT_EQ(name.IsOemEdition(), c.oem) << c.path;
        EXPECT_EQ(name.IsBetaEdition(), c.beta) << c.path;
        EXPECT_EQ(name.IsSysEdition(), c.sys) << c.path;
        EXPECT_EQ(name.IsMainEdition(), c.main) << c.path;
        EXPECT_EQ(name.IsTavolineEdition(), c.tavoline) << c.path;
    }
}
