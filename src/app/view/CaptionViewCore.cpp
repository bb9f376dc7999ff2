/*
 * Answers what the caption pane has to show and remember, without drawing anything. A fixed button
 * table links control ids, folders and template captions, and the lookups search it by control or
 * by folder. The rows remembered per folder are bare list positions; they turn into groups only
 * through the group list as it is filled at that moment.
 */
#include "app/view/CaptionViewCore.h"

#include "app/view/GroupViewCore.h"
#include "common/LanguageTable.h"
#include "model/Device.h"

#include <algorithm>

namespace {

// Folders 8 and 9 sit the other way round on the template: DEVICE/TEST comes before
// DOCUMENTATION.
constexpr CCaptionViewCore::FolderButton kButtons[] = {
    {1010, 1, "GENERAL", 2},         {1014, 2, "MEASUREMENTS", 80},  {1324, 3, "INPUTS/OUTPUTS", 158},
    {1320, 4, "PROTECTION", 236},    {1325, 5, "MATRIX", 314},       {1321, 6, "LOGS", 392},
    {1322, 7, "COMMUNICATION", 470}, {1323, 9, "DEVICE/TEST", 548},  {1326, 8, "DOCUMENTATION", 626},
};

// The translation table holds seven folder texts.
constexpr int kTranslatedFolders = 7;

bool IsFolder(int folder)
{
    return folder >= 1 && folder <= CCaptionViewCore::kFolders;
}

std::string Utf8(const std::u16string& text)
{
    return QString::fromStdU16String(text).toStdString();
}

} // namespace

std::span<const CCaptionViewCore::FolderButton> CCaptionViewCore::Buttons()
{
    return kButtons;
}

int CCaptionViewCore::FolderOfControl(int control)
{
    const auto* found = std::find_if(std::begin(kButtons), std::end(kButtons),
                                     [control](const FolderButton& b) { return b.control == control; });
    return found != std::end(kButtons) ? found->folder : 0;
}

QString CCaptionViewCore::FolderCaption(int folder, const CLanguageTable* table)
{
    // This check also protects the search at the end: the button table has an entry for each
    // folder from 1 to 9, so the pointer found there is valid.
    if (!IsFolder(folder))
        return {};
    if (table == nullptr)
        table = CLanguageTable::Current();
    // Folder 3 asks for item 2 and falls back to "INPUTS/OUTPUTS"; folders 8 and 9 skip the table
    // and take the template's caption.
    if (table != nullptr && folder <= kTranslatedFolders) {
        if (auto text = table->GetFixedText("Folders", folder - 1))
            return QString::fromStdString(*text);
    }
    const auto* button = std::find_if(std::begin(kButtons), std::end(kButtons),
                                      [folder](const FolderButton& b) { return b.folder == folder; });
    return QString::fromLatin1(button->caption);
}

void CCaptionViewCore::RememberFolderRow(int folder, int row)
{
    if (IsFolder(folder))
        m_rows[static_cast<std::size_t>(folder - 1)] = row;
}

int CCaptionViewCore::GetFolderRow(int folder) const
{
    return IsFolder(folder) ? m_rows[static_cast<std::size_t>(folder - 1)] : 0;
}

int CCaptionViewCore::GetFolderGroup(int folder, const CGroupViewCore& list) const
{
    if (!IsFolder(folder))
        return 0;
    // The row is looked up in the rows the list holds now, so the list must be filled with this
    // folder before the call.
    return list.GroupOfRow(GetFolderRow(folder));
}

DeviceHeaderTexts CCaptionViewCore::HeaderTexts(const CDevice& device)
{
    DeviceHeaderTexts texts;
    texts.deviceName = Utf8(device.GetDeviceName());
    texts.deviceType = Utf8(device.GetDeviceType());
    texts.customName = Utf8(device.GetCustomName().GetText());
    texts.subLocation = Utf8(device.GetSubLocation().GetText());
    texts.mainLocation = Utf8(device.GetMainLocation().GetText());
    return texts;
}
