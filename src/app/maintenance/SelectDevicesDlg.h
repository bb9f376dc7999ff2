#pragma once
// The dialog "Select Devices": the IPv4 addresses of the relays a firmware update goes to, one
// after another. Addresses are only added (there is no removing); the list shows them as typed.
// An address must be four decimal parts of 0 to 255, or the update would go to another relay
// than the one listed.

#include "common/DialogModel.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CSelectDevicesDlg : public CDialogModel {
public:
    static constexpr int kTemplateId = 253;
    static constexpr int kIdAddressList = 1171;
    static constexpr int kIdAddress = 1172;
    static constexpr int kIdAdd = 1010;
    static constexpr std::size_t kMaxAddresses = 128;
    static constexpr int kLongestAddressText = 127;

    CSelectDevicesDlg();

    // Refused (false) when the text is no dotted IPv4 address or the table is full.
    bool AddAddress(const std::string& text);
    // The value packed with the first part in the highest byte; none for a text that is no address.
    static std::optional<uint32_t> ParseAddress(const std::string& text);
    static std::string FormatAddress(uint32_t value);
    const std::vector<uint32_t>& GetAddresses() const { return m_addresses; }

protected:
    void OnInitDialog() override;
    void OnCommand(int id) override;

private:
    void OnAddAddress();

    std::vector<uint32_t> m_addresses;
};
