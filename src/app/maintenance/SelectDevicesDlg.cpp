/*
 * Collects IPv4 addresses in a dialog. Text from the edit field goes through ParseAddress into
 * m_addresses as a 32-bit number, with the first part in the top byte, and the visible list gets a
 * matching line. m_addresses is the real content: OnInitDialog rebuilds the visible list from it
 * with FormatAddress.
 */
#include "app/maintenance/SelectDevicesDlg.h"

#include "common/Host.h"
#include "common/ProgramContext.h"

#include <QString>

namespace {

constexpr int kParts = 4;
constexpr int kLargestPart = 255;
constexpr std::size_t kLongestPart = 3;

std::string Trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

void Complain(const std::string& text)
{
    IHost::Current().ShowSystemMessage(text, "Select Devices", SystemIcon::Warning);
}

} // namespace

CSelectDevicesDlg::CSelectDevicesDlg() : CDialogModel(kTemplateId, u"Select Devices")
{
    AddControl(kIdAddress, DialogControlKind::Edit).maxLength = kLongestAddressText;
    AddControl(kIdAdd, DialogControlKind::Button, u"Add IP to list");
    AddControl(kIdAddressList, DialogControlKind::List);
    AddControl(kIdOk, DialogControlKind::Button, u"OK");
    AddControl(kIdCancel, DialogControlKind::Button, u"Cancel");
}

std::optional<uint32_t> CSelectDevicesDlg::ParseAddress(const std::string& text)
{
    const std::string address = Trimmed(text);
    uint32_t value = 0;
    int parts = 0;
    std::size_t at = 0;
    while (parts < kParts) {
        std::size_t end = at;
        while (end < address.size() && address[end] >= '0' && address[end] <= '9')
            ++end;
        // No digits means an empty part, as in "1..2" or after "1.2.3.". The length limit comes
        // before std::stoi, which then sees at most 999 and can't overflow.
        if (end == at || end - at > kLongestPart)
            return std::nullopt;
        const int part = std::stoi(address.substr(at, end - at));
        if (part > kLargestPart)
            return std::nullopt;
        value = value << 8 | static_cast<uint32_t>(part);
        ++parts;
        if (parts < kParts && (end >= address.size() || address[end] != '.'))
            return std::nullopt;
        at = end + 1;
        // Refuses anything after the fourth part, such as the last dot of "1.2.3.4.".
        if (parts == kParts && end != address.size())
            return std::nullopt;
    }
    return value;
}

std::string CSelectDevicesDlg::FormatAddress(uint32_t value)
{
    return std::to_string(value >> 24) + "." + std::to_string(value >> 16 & 0xFF) + "." +
           std::to_string(value >> 8 & 0xFF) + "." + std::to_string(value & 0xFF);
}

bool CSelectDevicesDlg::AddAddress(const std::string& text)
{
    const std::optional<uint32_t> value = ParseAddress(text);
    if (!value || m_addresses.size() >= kMaxAddresses)
        return false;
    m_addresses.push_back(*value);
    AddListItem(kIdAddressList, QString::fromStdString(text).toStdU16String());
    return true;
}

void CSelectDevicesDlg::OnInitDialog()
{
    ResetList(kIdAddressList);
    for (uint32_t value : m_addresses)
        AddListItem(kIdAddressList, QString::fromStdString(FormatAddress(value)).toStdU16String());
    EnableControl(kIdAddressList, false);
    SetFocus(kIdAddress);
}

void CSelectDevicesDlg::OnCommand(int id)
{
    if (id == kIdAdd) {
        OnAddAddress();
        return;
    }
    CDialogModel::OnCommand(id);
}

void CSelectDevicesDlg::OnAddAddress()
{
    const std::string text = QString::fromStdU16String(Text(kIdAddress)).toStdString();
    // Tested first because AddAddress returns the same false for both causes; past this point a
    // refusal means the text didn't parse.
    if (m_addresses.size() >= kMaxAddresses) {
        Complain("The list holds " + std::to_string(kMaxAddresses) + " addresses already.");
        return;
    }
    if (!AddAddress(text))
        Complain("\"" + text + "\" is no IPv4 address: give four numbers of 0 to 255 separated by dots.");
}
