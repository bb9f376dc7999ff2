#pragma once
// The device commands of a device port: identifying the model ("v"), the login dialogue and the
// passwords, the device's access level, the check that the connected device is the one the
// settings document was read from, restarting ("reset") and the device memory ("dump bytes",
// "mem"), and the keep-alive of a port that may have been idle. Every one fails at once on a closed
// port. They keep what the document says of its device and whether the user took another one.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CComPort;
class CItemCommands;
class CPortLine;
class CProgressLogDlg;
class CSpaBus;

class CDeviceCommands {
public:
    CDeviceCommands(CComPort& port, CSpaBus& spaBus, CItemCommands& items);

    int IdentifyFamily(CProgressLogDlg* progress, std::string* code);
    bool Login(std::optional<std::string_view> password, CProgressLogDlg* progress);
    int SendPassword(std::optional<std::string_view> password);
    int SendDefaultPassword();
    int SendCalibrationPassword(CProgressLogDlg* progress);
    bool CheckAccessLevel();
    bool EnsureAccessLevel(CProgressLogDlg* progress);
    int CheckDeviceIdentity(CProgressLogDlg* progress);
    void SetDocumentIdentity(std::u16string_view deviceType, std::u16string_view serialNumber,
                             std::string_view typeItem, std::string_view serialItem);
    void ClearDeviceIdentity();
    bool IsIdentityMismatch() const { return m_identityMismatch; }
    bool IsIdentityConfirmed() const { return m_identityConfirmed; }
    int ResetDevice(CProgressLogDlg* progress);
    void SendEmptyLine();
    int KeepAlive();
    int DumpMemory(uint8_t* buffer, uint32_t address, int count, CProgressLogDlg* progress);
    int WriteMemory(int space, uint32_t address, const uint8_t* bytes, int count, CProgressLogDlg* progress,
                    bool logCommands);
    int WriteMemoryWords(int space, uint32_t address, const uint16_t* words, int count, CProgressLogDlg* progress);

private:
    // The device asks for the user, the password and the application, each once.
    bool AnswerLoginQuestions(std::string_view firstQuestion, CProgressLogDlg* progress);
    bool SendPasswordTo(std::string_view password);
    int ReadIdentityItem(const std::string& item, std::string& value, size_t limit, CProgressLogDlg* progress);
    // Asks whether to go on with another device than the document's: only Yes goes on.
    bool ConfirmOtherDevice(int code, const std::vector<std::u16string>& texts);

    CComPort& m_port;
    CPortLine& m_line;
    CSpaBus& m_spaBus;
    CItemCommands& m_items;
    std::u16string m_docSerialNumber;
    std::u16string m_docDeviceType;
    std::string m_serialItemName;
    std::string m_typeItemName;
    bool m_identityMismatch = false;
    bool m_identityConfirmed = false;
};
