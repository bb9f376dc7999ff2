#pragma once
// The dialog "Boot header setup": the identity fields of a relay's 256-byte boot header shown and
// edited in the caller's block in place. OK stores the serial number, Device ID, HW version and
// order code into the block; Cancel leaves it untouched. A serial number that is not a whole
// decimal number in range is refused and the dialog stays open, so that no typing slip becomes
// a serial number.

#include "common/DialogModel.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

class CBootHeaderDlg : public CDialogModel {
public:
    static constexpr int kTemplateId = 259;
    static constexpr int kIdSerialNumber = 1173;
    static constexpr int kIdOrderCode = 1174;
    static constexpr int kIdHwVersion = 1175;
    static constexpr int kIdFirstLine = 1176;
    static constexpr int kIdSecondLine = 1177;
    static constexpr int kIdFlashSize = 1178;
    static constexpr int kIdRamSize = 1179;
    static constexpr int kIdE2promCpuSize = 1180;
    static constexpr int kIdE2promTrafoSize = 1181;
    static constexpr int kIdNvramSize = 1182;
    static constexpr int kIdClearHwVersion = 1407;
    static constexpr int kIdDeviceId = 1413;
    static constexpr int kLongestText = 255;

    static constexpr std::string_view kBadSerialText =
        "The serial number must be a whole decimal number from 0 to 4294967295, or empty for none.";

    enum class Form { Number, Size, Text };
    struct Field {
        int id;
        const char16_t* label;
        uint32_t offset;
        uint32_t length;
        Form form;
        bool editable;
    };
    // Every field shown, in the table's order.
    static std::span<const Field> Fields();

    CBootHeaderDlg();

    // The block stays the caller's; it must outlive the dialog's run.
    bool SetHeader(std::span<uint8_t> block);
    void SetClearHwVersion(bool on) { m_clearHwVersion = on; }
    bool GetClearHwVersion() const { return m_clearHwVersion; }

    // The text a field shows for the block's bytes.
    static std::u16string FieldText(std::span<const uint8_t> block, const Field& field);
    // The field's bytes for a typed text; false (nothing changed) for a number that is not one.
    static bool StoreField(std::span<uint8_t> block, const Field& field, std::u16string_view text);

protected:
    void OnInitDialog() override;
    void OnCommand(int id) override;
    void OnOK() override;

private:
    void ShowField(const Field& field);

    std::span<uint8_t> m_block;
    bool m_clearHwVersion = false;
};
