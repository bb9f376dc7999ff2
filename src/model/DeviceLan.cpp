// CDevice: the device texts. "Device.lan" beside the program's current folder replaces the labels
// and descriptions the relay gives, each time the model is linked; and the model hands out the
// texts of its items for the language packets made for the relay.

#include "model/Device.h"

#include "common/Utf8.h"
#include "model/ParamGroup.h"
#include "platform/ProgramFiles.h"

#include <QDir>

#include <algorithm>
#include <unordered_set>

namespace {

// Copies the text, cut at a character boundary so that its terminator fits; its byte length.
template <std::size_t N>
uint16_t CopyRecordText(std::array<char, N>& field, std::string_view text)
{
    const std::string_view cut = Utf8Prefix(text, N - 1);
    field.fill('\0');
    std::copy(cut.begin(), cut.end(), field.begin());
    return static_cast<uint16_t>(cut.size());
}

// Some twin before the item in the model was taken already.
bool EarlierTwinTaken(const CParameter& item, const std::unordered_set<const CParameter*>& taken)
{
    for (const CParameter* twin = item.GetPreviousTwin(); twin != nullptr; twin = twin->GetPreviousTwin()) {
        if (taken.contains(twin))
            return true;
    }
    return false;
}

} // namespace

int CDevice::LoadDeviceLan()
{
    const std::optional<QString> path = platform::CProgramFiles::FindInFolder(QDir::currentPath(), kDeviceLanFile);
    if (!path) {
        m_deviceLan.Clear();
        return 0;
    }
    return LoadDeviceLan(*path);
}

int CDevice::LoadDeviceLan(const QString& path)
{
    return m_deviceLan.Load(path);
}

int CDevice::LookupDeviceLan(std::string_view name, std::string& description, std::string& label) const
{
    const std::optional<CDeviceLanFile::Texts> texts = m_deviceLan.Find(name);
    if (!texts)
        return 0;
    if (texts->label)
        label = Utf8Prefix(*texts->label, CParamFormat::kMaxLabelBytes);
    if (texts->description)
        description = Utf8Prefix(*texts->description, CParamFormat::kMaxDescriptionBytes);
    return 0;
}

bool CDevice::ApplyDeviceLan()
{
    if (!m_deviceLan.IsLoaded())
        return false;
    for (const auto& group : m_groups) {
        for (const auto& item : group->Items()) {
            std::string description = item->GetDescription();
            std::string label = item->GetLabel();
            LookupDeviceLan(item->GetName(), description, label);
            item->SetDescription(description);
            item->SetLabel(label);
        }
    }
    return true;
}

int CDevice::CollectNamedParams(std::vector<const CParameter*>& list, int capacity) const
{
    list.clear();
    std::unordered_set<const CParameter*> taken;
    for (std::size_t g = 1; g < m_groups.size(); ++g) {
        for (const auto& item : m_groups[g]->Items()) {
            if (item->GetName().empty() || item->GetDescription().empty())
                continue;
            // An item shown in several groups is taken once, from the first of them.
            if (g > 1 && EarlierTwinTaken(*item, taken))
                continue;
            // A partial list would make a language packet that silently lacks texts.
            if (static_cast<int>(list.size()) >= capacity) {
                list.clear();
                return 0;
            }
            list.push_back(item.get());
            taken.insert(item.get());
        }
    }
    return static_cast<int>(list.size());
}

int CDevice::CollectParamTexts(std::span<ParamTextRecord> records) const
{
    std::vector<const CParameter*> items;
    CollectNamedParams(items, kMaxParamTexts);
    const std::size_t count = std::min(items.size(), records.size());
    for (std::size_t i = 0; i < count; ++i) {
        const CParameter& item = *items[i];
        ParamTextRecord& record = records[i];
        record.descriptionLength = CopyRecordText(record.description, item.GetDescription());
        record.labelLength = CopyRecordText(record.label, item.GetLabel());
        record.unitLength = CopyRecordText(record.unit, item.GetUnit());
        record.nameLength = CopyRecordText(record.name, item.GetName());
    }
    return static_cast<int>(count);
}
