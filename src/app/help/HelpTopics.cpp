// The help contexts' anchors and the opening of the help file.

#include "app/help/HelpTopics.h"

#include "app/help/ShellLauncher.h"

#include <QFileInfo>

#include <array>
#include <utility>

namespace {

// The default topic must stay first, because Anchor falls back to the front entry.
constexpr std::array<std::pair<uint32_t, std::string_view>, 3> kAnchors{{
    {CHelpTopics::kDefaultContext, "contents"},
    {CHelpTopics::kParameterPaneContext, "settings"},
    {CHelpTopics::kGroupListContext, "groups"},
}};

} // namespace

std::string_view CHelpTopics::Anchor(uint32_t context)
{
    for (const auto& [code, anchor] : kAnchors) {
        if (code == context)
            return anchor;
    }
    // Context 102, for example, matches no entry and yields "contents".
    return kAnchors.front().second;
}

QString CHelpTopics::HelpFile(const QString& programName)
{
    // A relative name is resolved against the folder that is current at the time of the call.
    return QFileInfo(programName + QStringLiteral(".html")).absoluteFilePath();
}

QUrl CHelpTopics::TopicUrl(const QString& helpFile, uint32_t context)
{
    QUrl url = QUrl::fromLocalFile(helpFile);
    const std::string_view anchor = Anchor(context == 0 ? kDefaultContext : context);
    // A string_view need not end in a null character, so its length is passed along. Context 104
    // gives the fragment "groups".
    url.setFragment(QString::fromLatin1(anchor.data(), static_cast<qsizetype>(anchor.size())));
    return url;
}

bool CHelpTopics::ShowTopic(IShellLauncher& launcher, const QString& helpFile, uint32_t& context)
{
    const bool shown = launcher.OpenUrl(TopicUrl(helpFile, context));
    // Reset even when opening failed, so the caller's context is used up either way.
    context = 0;
    return shown;
}
