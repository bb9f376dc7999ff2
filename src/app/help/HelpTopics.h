#pragma once
// "Help Topics": the program's HTML help opened at the topic of the frame's help context. The
// help file is the program's name with ".html" in the current folder, as the menu's pruning at
// start-up looks for it.

#include <QString>
#include <QUrl>

#include <cstdint>
#include <string_view>

class IShellLauncher;

class CHelpTopics {
public:
    static constexpr uint32_t kDefaultContext = 101;
    static constexpr uint32_t kParameterPaneContext = 103;
    static constexpr uint32_t kGroupListContext = 104;

    // The topic's anchor in the help file; an unknown context shows the default topic.
    static std::string_view Anchor(uint32_t context);
    // The help file of a program name, in the current folder.
    static QString HelpFile(const QString& programName);
    // The file's address at the context's topic (0: the default topic).
    static QUrl TopicUrl(const QString& helpFile, uint32_t context);
    // Opens the help at the context's topic and resets the context to 0; false when the help
    // could not be opened.
    static bool ShowTopic(IShellLauncher& launcher, const QString& helpFile, uint32_t& context);
};
