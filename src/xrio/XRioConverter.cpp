/*
 * Connects the mapping table with the parameters of the active device, which are looked up by name
 * and exchanged as UTF-8 text. A missing device, parameter or group reads as empty text, and the
 * capability tests and the export build on that. Before a document is written, PrepareExportValues
 * must run to bring the device's texts into the table rows.
 */
#include "xrio/XRioConverter.h"

#include "common/Utf8.h"
#include "model/Device.h"
#include "model/ParamGroup.h"
#include "model/Parameter.h"
#include "shell/FrameServices.h"

CXRioConverter::CXRioConverter() : m_device(shell::IFrameServices::Current().ActiveDevice())
{
    BuildTable();
}

CXRioConverter::~CXRioConverter() = default;

bool CXRioConverter::HasDistance() const
{
    // Tests the text, not the mere existence: a parameter whose first element is empty counts as
    // missing too.
    return !GetParamValue("Enable_Z1", 0).empty();
}

bool CXRioConverter::HasDifferential() const
{
    return !GetParamValue("Enable_IDiff_Over2", 0).empty();
}

bool CXRioConverter::HasEarthFaultZones() const
{
    return !GetParamValue("Enable_Z1e", 0).empty();
}

std::string CXRioConverter::GetParamValue(std::string_view name, int element) const
{
    if (m_device == nullptr)
        return {};
    const CParameter* item = m_device->FindParamByName(Utf8ToUtf16(name));
    return item == nullptr ? std::string() : Utf16ToUtf8(item->GetValue(element));
}

void CXRioConverter::SetParamValue(std::string_view name, std::string_view text, int element)
{
    if (m_device == nullptr)
        return;
    CParameter* item = m_device->FindParamByName(Utf8ToUtf16(name));
    // Equal text leaves here, before the flags are touched, so storing the same value again does
    // not mark the parameter as changed.
    if (item == nullptr || Utf16ToUtf8(item->GetValue(element)) == text)
        return;
    std::u16string value = Utf8ToString(text);
    // Clamps the local copy first, so that the parameter receives only the limited text.
    item->ClampValueText(value);
    item->SetValue(element, value);
    // Changed and not yet read back: a later write of the changed settings sends it.
    item->SetWriteFlags(kWriteChanged);
    item->ClearReadFlags(kReadSynchronised);
    item->PropagateToLinked(element);
}

std::string CXRioConverter::GetGroupDescription(std::string_view name) const
{
    if (m_device == nullptr)
        return {};
    const CParamGroup* group = m_device->FindGroup(name);
    return group == nullptr ? std::string() : group->GetDescription();
}

std::string CXRioConverter::DeviceTextOf(const XRioMapEntry& row) const
{
    if (row.selector.empty())
        return GetParamValue(row.exportParam, 0);
    // The selector names the setting group in use: "1" the first element, "2" the second.
    const std::string group = GetParamValue(row.selector, 0);
    if (group == "1")
        return GetParamValue(row.exportParam, 0);
    if (group == "2")
        return GetParamValue(row.exportParam, 1);
    // Another selector text, such as "0", picks neither element, and the conversion then gets an
    // empty device text.
    return {};
}

void CXRioConverter::PrepareExportValues()
{
    for (auto& [id, row] : m_table.GetRows()) {
        if (!row.isParameter)
            continue;
        // The description comes from a group and not from a parameter, so it bypasses both the
        // selector and the conversion.
        if (row.conversion == XRioValueConversion::ConvGroupDescription)
            row.value = GetGroupDescription(row.exportParam);
        else
            row.value = ExportConversion(row.conversion, DeviceTextOf(row), row.value);
    }
}
