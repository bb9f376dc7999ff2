#pragma once
// The dialog "Device Setup", shown when a new device is connected (and by the maintenance commands
// in service mode): the user opens the device with a password and changes its basic options
// before the program reads the menu. OK tests the password, writes the changed options the opened
// level may change and, when one of them needs it and the device allows it, restarts the device
// and waits for it. The waits (up to 75 s for the device to allow the restart, 16 s for it to
// start) pump, so the window stays alive; the progress window's Stop and the port's abort end them.
//
// In service mode the password is the calibration password from the settings; it is used without
// ever being shown in the password edit, which stays empty and disabled.

#include "common/DialogModel.h"
#include "shell/DeviceSetupOption.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class CComPort;
class CProgressLogDlg;

class CDeviceSetupDlg : public CDialogModel {
public:
    static constexpr int kTemplateId = 249;
    static constexpr int kIdOpenPassword = 1010;
    static constexpr int kIdPassword = 1139;
    static constexpr int kIdProgress = 1145;
    static constexpr int kIdAllowReboot = 1148;
    static constexpr int kIdStep = 1149;
    static constexpr int kIdPacketLabel = 1405;

    static constexpr size_t kOptionCount = 10;
    enum OptionIndex : size_t {
        kLanguage,
        kExtLan,
        kApplOption,
        kProtocol,
        kAnalogOutput,
        kZoltType,
        kArcHw,
        kArcType,
        kExtLeds,
        kVoltageMode,
    };
    struct OptionInfo {
        std::string_view item;
        int listId;
        std::u16string_view label;
        bool alwaysRead;  // read in service mode too
    };
    static constexpr std::array<OptionInfo, kOptionCount> kOptions{{
        {"Language", 1138, u"Select language:", false},
        {"ExtLan", 1143, u"Language packet:", false},
        {"ApplOption", 1140, u"Select application:", false},
        {"Protocol", 1141, u"Select communication protocol:", false},
        {"mAOptionParameter", 1144, u"Analog output:", true},
        {"ZoltType", 1142, u"Firmware mode:", true},
        {"ArcHW", 1146, u"Arc card:", true},
        {"ArcType", 1147, u"Arc card type:", true},
        {"ExtLedsOption", 1150, u"External LED module:", false},
        {"VoltageMeasMode", 1151, u"Voltage mode:", false},
    }};

    // The restart: how long the device may take to allow it, how often it is asked, how many
    // allowing answers it takes, and the wait for the device to start again.
    static constexpr uint32_t kAllowWaitMs = 75000;
    static constexpr uint32_t kAllowPollMs = 500;
    static constexpr int kAllowAnswersNeeded = 5;
    static constexpr uint32_t kStartWaitMs = 16000;
    static constexpr int kLastWrittenSelection = 35;
    static constexpr size_t kLongestPassword = 510;

    CDeviceSetupDlg();

    // Reads the option items' descriptions; false when the user stopped.
    bool ReadItems(CComPort& port, CProgressLogDlg* progress, bool serviceMode);

    // 1002 or 1003 for the operator or configurator level the password opened, else 1001.
    int GetLevel() const;
    // -1 when the password was refused; 0 when there is none to keep (empty, the default device
    // password or the calibration password); 1 after copying it into `password`.
    int GetPassword(std::string& password) const;

    const CDeviceSetupOption& Option(size_t index) const { return m_options[index]; }
    int LevelIndex() const { return m_levelIndex; }

    // Tests the password: sends it (the edit's text, the default device password when that is
    // empty) and reads the level the device grants. The level index, 0 when no login took it, or
    // -1 when the device refused the password.
    int CheckPassword();

protected:
    void OnInitDialog() override;
    void OnCommand(int id) override;
    void OnSelChange(int id) override;
    void OnOK() override;

private:
    void LoadChoices(size_t index);
    void EnableOptions(int level);
    void EnableLanguage();
    void OnOpenPassword();
    bool UserStopped() const;
    // The text the password test sends.
    std::string PasswordText() const;
    // Writes the changed options `level` may change; true when one written needs a restart.
    bool WriteOptions(int level);
    std::optional<std::string> OptionCommand(size_t index) const;
    void Reboot();
    int CountResetAllowed();
    // Pumps for `ms`, the progress bar at the time since `startTick`; false when stopped.
    bool WaitWithProgress(uint32_t ms, uint32_t startTick);

    std::array<CDeviceSetupOption, kOptionCount> m_options;
    CComPort* m_port = nullptr;
    CProgressLogDlg* m_progress = nullptr;
    bool m_serviceMode = false;
    int m_levelIndex = 0;
    int m_enabledLevel = 0;
    bool m_failed = false;
    std::string m_password;
    // A password the dialog sends itself, never put into the edit: the calibration password in
    // service mode, the default device password when it drops back from the calibration level.
    std::optional<std::string> m_ownPassword;
};
