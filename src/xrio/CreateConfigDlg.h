#pragma once
// "Create configuration" (File/Create...): the user picks a device type, a firmware version, the
// order code character by character, the application, the voltage measurement mode and the
// ports' protocols; OK generates a settings document from the type's template. The choices
// become assignments that decide which stretches of the template stay.
//
// The order-code edits are shown for each device type as it is chosen, one a position; focus
// moves reach the dialog through UserFocus, as the view reports them.

#include "common/DialogModel.h"
#include "xrio/ConfigAssignments.h"
#include "xrio/ConfigOptionsFile.h"
#include "xrio/ConfigTemplate.h"

#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

inline constexpr const char* kCreateConfigNoTemplate =
    "No template is loaded for this device type and firmware version, so no configuration can be created.";

class CCreateConfigDlg : public CDialogModel {
public:
    static constexpr int kTemplateId = 279;
    static constexpr int kIdApplication = 1422;
    static constexpr int kIdVoltageMode = 1423;
    static constexpr int kIdDeviceType = 1426;
    static constexpr int kIdFirmwareVersion = 1427;
    static constexpr int kIdOptionList = 1428;
    static constexpr int kIdFirstOrderCode = 1527;
    static constexpr int kMaxOrderCodePositions = 21;
    // The port lists and their labels, in the order Port1..Port4, EthPort1, EthPort2.
    static constexpr int kPortListIds[kConfigPortCount] = {1424, 1425, 1430, 1431, 1432, 1433};
    static constexpr int kPortLabelIds[kConfigPortCount] = {1434, 1435, 1436, 1437, 1438, 1439};

    // Where the view places order-code edit `index`, in dialog client pixels.
    struct EditPlace {
        int x, y, width, height;
    };
    static EditPlace OrderCodeEditPlace(int index) { return {161 + 22 * index, 69, 20, 21}; }

    CCreateConfigDlg();

    // The user's move of the keyboard focus to control `id`; an order-code edit left empty takes
    // it back. Refused like the other acts while a handler runs.
    bool UserFocus(int id);

    // The order-code edits of the selected type, in position order.
    const std::vector<int>& OrderCodeEditIds() const { return m_editIds; }
    // The view's beep; the count serves tests.
    void SetBeepHandler(std::function<void()> beep) { m_beep = std::move(beep); }
    int BeepCount() const { return m_beeps; }

    const CConfigAssignments& Assignments() const { return m_assignments; }
    const TemplateLines& TemplateLinesLoaded() const { return m_templateLines; }
    const TemplateLines& OutputLines() const { return m_outputLines; }

    // The summed value of key `key` over the positions' current characters ("16DI+4DO+ARC").
    static std::string SumOptionValues(const std::vector<OrderCodeField>& fields, const std::u16string& characters,
                                       std::string_view key);

    // Writes the output lines, CR LF after each, into a new temporary document; its path, or
    // empty when it cannot be created. The caller deletes the file.
    QString WriteTempDocument() const;

protected:
    void OnInitDialog() override;
    void OnOK() override;
    void OnSelChange(int id) override;
    void OnEditChange(int id) override;

private:
    bool LoadOptionsFile();
    void RefreshForDeviceType();
    void OnDeviceTypeChange();
    int GetSelectedDevice() const;
    void FillFirmwareVersions();
    void OnFirmwareVersionChange();
    std::optional<QString> GetTemplatePath() const;
    void RefreshChoiceLists();
    void FillEnumCombo(const std::string& parameter, std::string_view group, int listId);
    void RefreshApplicationCombo();
    void RefreshVoltageModeCombo();
    void RefreshPortCombos();
    void RefreshPortCombo(int port);
    // parameter=selected text of the list, unless that is empty.
    void AssignSelection(const std::string& parameter, int listId);
    void OnApplicationChange();
    void OnVoltageModeChange();
    void OnPortChange(int port);
    void GenerateDocument();

    // The order-code edits (CreateConfigOrderCode.cpp).
    void CreateOrderCodeEdits();
    void DestroyOrderCodeEdits();
    int EditIndex(int id) const;
    void OnOrderCodeSetFocus(int index);
    void OnOrderCodeKillFocus(int index);
    void OnOrderCodeChange(int index, int depth);
    void RecomputeReadOnly();
    const OrderCodeOption* CurrentOption(int index) const;
    std::u16string OrderCodeCharacters() const;
    void PutBack(int index, std::u16string text);
    void MoveFocus(int id);
    void MoveFocusToNext();
    void Beep();

    std::vector<ConfigDeviceDef> m_devices;
    QString m_configsFolder;
    std::vector<int> m_editIds;
    std::vector<std::u16string> m_editTexts;  // what each edit held after its last handling
    TemplateLines m_templateLines;
    TemplateLines m_outputLines;
    CConfigAssignments m_assignments;
    bool m_rejected = false;
    char16_t m_remembered = u'?';
    bool m_quiet = false;     // a text the dialog puts back runs no change handling
    bool m_creating = false;  // the edits are being created: defaults move no focus
    std::function<void()> m_beep;
    int m_beeps = 0;
};
