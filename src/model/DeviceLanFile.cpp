#include "model/DeviceLanFile.h"

#include "common/LineTools.h"

#include <QFile>

namespace {

constexpr std::string_view kItemPrefix = "\tdbItem_";
// Field numbers of a line, counted from the empty field before its first TAB as 1.
constexpr std::size_t kLabelField = 5;
constexpr std::size_t kDescriptionField = 8;

} // namespace

int CDeviceLanFile::Load(const QString& path)
{
    Clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kLargestFile)
        return 0;
    const QByteArray bytes = file.readAll();
    return LoadText(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

int CDeviceLanFile::LoadText(std::string_view text)
{
    Clear();
    // A NUL ends the text, as it ends the buffer the lines were split in.
    text = text.substr(0, text.find('\0'));
    const std::vector<std::string_view> lines = SplitLines(text);
    for (const std::string_view line : lines) {
        if (!line.starts_with(kItemPrefix))
            continue;
        const std::vector<std::string_view> fields = SplitTabFields(line);
        // Field 2 is "dbItem_" and the name, whole.
        const std::string name(fields[1].substr(kItemPrefix.size() - 1));
        if (name.empty() || m_items.contains(name))
            continue;
        Texts texts;
        if (fields.size() >= kLabelField && !fields[kLabelField - 1].empty())
            texts.label = std::string(fields[kLabelField - 1]);
        if (fields.size() >= kDescriptionField && fields[kDescriptionField - 1].size() > 1)
            texts.description = std::string(fields[kDescriptionField - 1]);
        m_items.emplace(name, std::move(texts));
    }
    m_lineCount = text.empty() ? 0 : static_cast<int>(lines.size());
    return m_lineCount;
}

void CDeviceLanFile::Clear()
{
    m_lineCount = 0;
    m_items.clear();
}

std::optional<CDeviceLanFile::Texts> CDeviceLanFile::Find(std::string_view name) const
{
    const auto found = m_items.find(std::string(name));
    if (found == m_items.end())
        return std::nullopt;
    return found->second;
}
