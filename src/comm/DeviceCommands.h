#pragma once
// The device commands of a device port: identifying the model ("v"), the login dialogue and the
// passwords, the device's access level, the check that the connected device is the one the
// settings document was read from, restarting ("reset") and the device memory ("dump bytes",
// "mem"). Every one fails at once on a closed port.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CComPort;
class CProgressLogDlg;

class CDeviceCommands {
public:
    explicit CDeviceCommands(CComPort& port) : m_port(port) {}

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
    int ResetDevice(CProgressLogDlg* progress);
    void SendEmptyLine();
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
};
