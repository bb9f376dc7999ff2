// Plugin descriptor files: the values a descriptor must have, the tag reader's rules, where its
// program is found, and the menu its elements make.

#include "app/plugins/PluginDescriptor.h"
#include "app/plugins/PluginTagReader.h"

#include "PluginTestSupport.h"
#include "TempFolder.h"

#include <QDir>

namespace {

std::string Menu(const std::string& inside)
{
    return DescriptorText("/opt/p", 5000, inside);
}

std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

} // namespace

TEST(PluginDescriptor, ReadsTheSixValues)
{
    const auto d = ReadPluginDescriptor(DescriptorText("\\Tools\\plugin.sh", 5123, "", "True", "Embedded"));
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(d->location, "\\Tools\\plugin.sh");
    EXPECT_EQ(d->port, 5123);
    EXPECT_TRUE(d->autoStart);
    EXPECT_TRUE(d->IsEmbedded());
    EXPECT_EQ(d->position[0], 10);
    EXPECT_EQ(d->position[1], 20);
    EXPECT_EQ(d->size[0], 300);
    EXPECT_EQ(d->size[1], 200);

    const auto other = ReadPluginDescriptor(DescriptorText("/opt/p", 1, "", "False", "embedded"));
    ASSERT_TRUE(other.has_value());
    EXPECT_FALSE(other->autoStart);
    EXPECT_FALSE(other->IsEmbedded());
}

TEST(PluginDescriptor, RefusesAMissingOrMalformedValue)
{
    const std::string good = DescriptorText("/opt/p", 5000);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"<Location>/opt/p</Location>", ""},
        {"<Port>5000</Port>", ""},
        {"<Port>5000</Port>", "<Port>x50</Port>"},
        {"<Port>5000</Port>", "<Port>99999999999</Port>"},
        {"<AutoStart>True</AutoStart>", "<AutoStart>true</AutoStart>"},
        {"<AutoStart>True</AutoStart>", "<AutoStart>True </AutoStart>"},
        {"<Mode>Window</Mode>", ""},
        {"<Position>10, 20</Position>", "<Position>10 20</Position>"},
        {"<Size>300, 200</Size>", "<Size>300, </Size>"},
        {"<Size>300, 200</Size>", "<Size></Size>"},
        // A value longer than 512 bytes.
        {"/opt/p", "/" + std::string(512, 'p')},
        // The reading ends at a closing tag that names another element, before the values.
        {"<Morvex3>", "<Morvex3></Plugin>"},
        // A tag longer than 128 bytes ends it too.
        {"<Settings>", "<Settings x=\"" + std::string(130, 'a') + "\">"},
    };
    for (const auto& [from, to] : cases) {
        SCOPED_TRACE(from + " -> " + to.substr(0, 40));
        EXPECT_FALSE(ReadPluginDescriptor(Replace(good, from, to)).has_value());
    }
    // Numbers as the C library's "%d" takes them: blanks first, anything after.
    const auto loose = ReadPluginDescriptor(Replace(Replace(good, "<Port>5000", "<Port> +5000x"), "10, 20", "-1,\t2z"));
    ASSERT_TRUE(loose.has_value());
    EXPECT_EQ(loose->port, 5000);
    EXPECT_EQ(loose->position[0], -1);
    EXPECT_EQ(loose->position[1], 2);
}

TEST(PluginTagReader, FollowsTheElementPath)
{
    std::vector<std::string> seen;
    const bool whole = ReadPluginTags("<?xml x?><a><b>text<c /></b><d>1</d></a>", [&](const PluginTag& t) {
        const char* kinds[] = {"open", "close", "empty"};
        seen.push_back(std::string(kinds[t.kind]) + " " + std::string(t.name) + " " + std::string(t.path) + " [" +
                       std::string(t.text) + "]");
    });
    EXPECT_TRUE(whole);
    const std::vector<std::string> expected = {"open a /a []",  "open b /a/b [text]", "empty c /a/b []",
                                               "close b /a/b []", "open d /a/d [1]",    "close d /a/d []",
                                               "close a /a []"};
    EXPECT_EQ(seen, expected);

    // An opening tag with no '<' after it, and "<c/>" (no blank), which opens an element "c/"
    // that the next closing tag does not match.
    for (const char* broken : {"<a>text", "<a><c/></a>", "<a></b>"}) {
        SCOPED_TRACE(broken);
        EXPECT_FALSE(ReadPluginTags(broken, [](const PluginTag&) {}));
    }
}

TEST(PluginDescriptor, FindsARelativeProgramBelowThePluginFolder)
{
    TempFolder temp;
    QDir(temp.Path()).mkpath("Plugins/Tools");
    ASSERT_TRUE(WriteFile(temp.File("Plugins/Tools/Plugin.SH"), "#!/bin/sh\n"));
    const QString plugins = temp.File("Plugins");
    EXPECT_EQ(PluginProgramPath("\\tools\\plugin.sh", plugins), temp.File("Plugins/Tools/Plugin.SH"));
    EXPECT_EQ(PluginProgramPath("\\Tools\\missing", plugins), temp.File("Plugins/Tools/missing"));
    EXPECT_EQ(PluginProgramPath("/usr/bin/env", plugins), "/usr/bin/env");
    // ".." is no name of the folder: the path made does not lead out of it to a program.
    EXPECT_FALSE(QFile::exists(PluginProgramPath("\\..\\..\\bin\\sh", plugins)));
}

TEST(PluginMenu, OneSubmenuMakesNumberedEntries)
{
    const PluginMenu menu = ReadPluginMenu(Menu("<Tools><Run /><Stop /></Tools>"), 2);
    ASSERT_EQ(menu.steps.size(), 4u);
    EXPECT_EQ(menu.steps[0].kind, PluginMenuStep::OpenPopup);
    EXPECT_EQ(menu.steps[0].name, "Tools");
    EXPECT_EQ(menu.steps[1].kind, PluginMenuStep::Entry);
    EXPECT_EQ(menu.steps[1].name, "Run");
    EXPECT_EQ(menu.steps[1].commandId, 0xF1E20200u);
    EXPECT_EQ(menu.steps[2].commandId, 0xF1E20201u);
    EXPECT_EQ(menu.steps[3].kind, PluginMenuStep::ClosePopup);
    const std::vector<std::string> texts = {"/Settings/Morvex3/Menu/Tools/Run", "/Settings/Morvex3/Menu/Tools/Stop"};
    EXPECT_EQ(menu.entryTexts, texts);
    EXPECT_TRUE(IsPluginCommand(0xF1E20201u));
    EXPECT_FALSE(IsPluginCommand(0xF1E30201u));
}

TEST(PluginMenu, EntriesOutsideASubmenuAndPastTheLimits)
{
    // An empty element directly in the menu element makes no entry.
    EXPECT_TRUE(ReadPluginMenu(Menu("<Run />"), 0).steps.empty());

    // Sibling submenus: each goes back to the popup it was opened in, and the numbers run on, so
    // that no two entries share a command.
    const PluginMenu siblings = ReadPluginMenu(Menu("<A><One /></A><B><Two /></B>"), 0);
    ASSERT_EQ(siblings.steps.size(), 6u);
    EXPECT_EQ(siblings.steps[2].kind, PluginMenuStep::ClosePopup);
    EXPECT_EQ(siblings.steps[3].name, "B");
    EXPECT_EQ(siblings.steps[4].commandId, 0xF1E20001u);
    EXPECT_EQ(siblings.entryTexts.at(1), "/Settings/Morvex3/Menu/B/Two");

    // 300 entries: texts for the first 16, menu entries for the first 256.
    std::string many;
    for (int i = 0; i < 300; ++i)
        many += "<E" + std::to_string(i) + " />";
    const PluginMenu full = ReadPluginMenu(Menu("<Many>" + many + "</Many>"), 1);
    EXPECT_EQ(full.entryTexts.size(), 16u);
    EXPECT_EQ(full.steps.size(), 2u + 256u);
    EXPECT_EQ(full.steps[256].commandId, 0xF1E201FFu);
}
