/*
 * Shows a boot header block in a dialog and writes the editable fields back on OK. One table gives
 * each field's place, length and form, and building the controls, reading and storing all work
 * from it. SetHeader has to come before the dialog opens, because the fields are filled from the
 * block at that moment. OK converts the typed texts on a copy and then puts the whole copy back.
 * The clear flag is only remembered for the caller and changes no bytes here.
 */
#include "loader/BootHeaderDlg.h"

#include "common/Host.h"
#include "common/Utf8.h"
#include "loader/HeaderLayout.h"

#include <algorithm>
#include <array>

namespace bh = boot_header;

namespace {

using Form = CBootHeaderDlg::Form;

// The editable flag picks an edit or a static control, but OK stores only the ids in kStoreOrder:
// a field made editable here needs its id there too, or its typed text is lost.
constexpr std::array<CBootHeaderDlg::Field, 11> kFields = {{
    {CBootHeaderDlg::kIdFirstLine, u"", bh::kBootCode, bh::kTextSize, Form::Text, false},
    {CBootHeaderDlg::kIdSecondLine, u"", bh::kSecondLine, bh::kTextSize, Form::Text, false},
    {CBootHeaderDlg::kIdSerialNumber, u"Serial number:", bh::kSerial, 4, Form::Number, true},
    {CBootHeaderDlg::kIdDeviceId, u"Device ID:", bh::kDeviceId, bh::kDeviceIdSize, Form::Text, true},
    {CBootHeaderDlg::kIdOrderCode, u"Order code:", bh::kOrderCode, bh::kTextSize, Form::Text, true},
    {CBootHeaderDlg::kIdHwVersion, u"HW version:", bh::kHwVersion, bh::kHwVersionSize, Form::Text, true},
    {CBootHeaderDlg::kIdFlashSize, u"FLASH size:", bh::kFlashSize, 4, Form::Size, false},
    {CBootHeaderDlg::kIdRamSize, u"RAM size:", bh::kRamSize, 4, Form::Size, false},
    {CBootHeaderDlg::kIdE2promCpuSize, u"E2PROM(CPU) size:", bh::kE2promCpuSize, 4, Form::Size, false},
    {CBootHeaderDlg::kIdE2promTrafoSize, u"E2PROM(TRAFO) size:", bh::kE2promTrafoSize, 4, Form::Size, false},
    {CBootHeaderDlg::kIdNvramSize, u"NVRAM size:", bh::kNvramSize, 4, Form::Size, false},
}};

// The order OK stores the editable fields in.
constexpr int kStoreOrder[] = {CBootHeaderDlg::kIdSerialNumber, CBootHeaderDlg::kIdDeviceId,
                               CBootHeaderDlg::kIdHwVersion, CBootHeaderDlg::kIdOrderCode};

// The id must be in the table, as those of kStoreOrder are, since the result of the search is
// dereferenced straight away.
const CBootHeaderDlg::Field& FieldOf(int id)
{
    return *std::find_if(kFields.begin(), kFields.end(), [id](const auto& f) { return f.id == id; });
}

bool Fits(std::span<const uint8_t> block, const CBootHeaderDlg::Field& field)
{
    // The offset is tested before the subtraction, so the difference cannot wrap, and no sum of
    // offset and length is formed that could overflow.
    return field.length > 0 && field.length <= CBootHeaderDlg::kLongestText && field.offset < block.size() &&
           field.length <= block.size() - field.offset;
}

uint64_t ReadBE(std::span<const uint8_t> bytes)
{
    uint64_t value = 0;
    for (uint8_t b : bytes)
        value = value << 8 | b;
    return value;
}

// A whole decimal number that fits the field's bytes; nothing for any other text.
std::optional<uint64_t> WholeNumber(std::u16string_view text, uint32_t bytes)
{
    // UINT64_MAX has 20 digits; leading zeros count towards the length too.
    if (text.empty() || text.size() > 20)
        return std::nullopt;
    uint64_t value = 0;
    const uint64_t limit = bytes >= 8 ? UINT64_MAX : (uint64_t{1} << (8 * bytes)) - 1;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const uint64_t digit = static_cast<uint64_t>(c - u'0');
        // Tested before multiplying, so value never passes the limit. With four bytes, 429496729
        // followed by 5 gives 4294967295 and passes; followed by 6, (limit - 6) / 10 is 429496728
        // and the text is refused.
        if (value > (limit - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

} // namespace

std::span<const CBootHeaderDlg::Field> CBootHeaderDlg::Fields()
{
    return kFields;
}

CBootHeaderDlg::CBootHeaderDlg() : CDialogModel(kTemplateId, u"Boot header setup")
{
    for (const Field& field : kFields) {
        DialogControl& control = AddControl(field.id, field.editable ? DialogControlKind::Edit : DialogControlKind::Static);
        control.maxLength = kLongestText;
    }
    AddControl(kIdClearHwVersion, DialogControlKind::CheckBox, u"Clear HW version");
    AddControl(kIdOk, DialogControlKind::Button, u"OK");
    AddControl(kIdCancel, DialogControlKind::Button, u"Cancel");
}

bool CBootHeaderDlg::SetHeader(std::span<uint8_t> block)
{
    m_block = block;
    return true;
}

std::u16string CBootHeaderDlg::FieldText(std::span<const uint8_t> block, const Field& field)
{
    if (!Fits(block, field))
        return {};
    const std::span<const uint8_t> bytes = block.subspan(field.offset, field.length);
    switch (field.form) {
    case Form::Number:
        return Utf8ToUtf16(std::to_string(ReadBE(bytes)));
    case Form::Size:
        // Whole division: 524288 shows as 512 kbytes, 1536 as 1 kbytes.
        return Utf8ToUtf16(std::to_string(ReadBE(bytes) / 1024) + " kbytes");
    case Form::Text:
        break;
    }
    const auto end = std::find(bytes.begin(), bytes.end(), uint8_t{0});
    return Utf8ToUtf16(std::string(bytes.begin(), end));
}

bool CBootHeaderDlg::StoreField(std::span<uint8_t> block, const Field& field, std::u16string_view text)
{
    if (!Fits(block, field))
        return false;
    text = text.substr(0, kLongestText);
    const std::span<uint8_t> bytes = block.subspan(field.offset, field.length);
    if (field.form == Form::Number) {
        if (text.empty()) {
            std::fill(bytes.begin(), bytes.end(), uint8_t{0xFF});
            return true;
        }
        const std::optional<uint64_t> value = WholeNumber(text, field.length);
        if (!value)
            return false;
        uint64_t v = *value;
        // Fills from the last byte backwards, so that ReadBE gets the same value again: 258 in
        // four bytes is 00 00 01 02.
        for (auto it = bytes.rbegin(); it != bytes.rend(); ++it, v >>= 8)
            *it = static_cast<uint8_t>(v & 0xFF);
        return true;
    }
    if (text.empty()) {
        std::fill(bytes.begin(), bytes.end(), uint8_t{0xFF});
    } else {
        const std::string utf8 = Utf16ToUtf8(text);
        // One byte is kept back for the closing zero. Zeroing the whole field before the copy
        // leaves nothing of a longer old text behind the new one.
        const std::string_view kept = Utf8Prefix(utf8, field.length - 1);
        std::fill(bytes.begin(), bytes.end(), uint8_t{0});
        std::copy(kept.begin(), kept.end(), bytes.begin());
    }
    // Covers the empty text as well: its 0xFF filling also ends in a zero.
    bytes.back() = 0;
    return true;
}

void CBootHeaderDlg::ShowField(const Field& field)
{
    SetText(field.id, FieldText(m_block, field));
}

void CBootHeaderDlg::OnInitDialog()
{
    for (const Field& field : kFields)
        ShowField(field);
    SetCheck(kIdClearHwVersion, m_clearHwVersion);
}

void CBootHeaderDlg::OnCommand(int id)
{
    // The flag follows the box at each click and does not wait for OK.
    if (id == kIdClearHwVersion) {
        m_clearHwVersion = IsChecked(kIdClearHwVersion);
        return;
    }
    CDialogModel::OnCommand(id);
}

void CBootHeaderDlg::OnOK()
{
    // Every field is checked on a copy first: a refused one leaves the block as it was.
    std::vector<uint8_t> edited(m_block.begin(), m_block.end());
    for (int id : kStoreOrder) {
        if (!StoreField(edited, FieldOf(id), Text(id))) {
            IHost::Current().ShowSystemMessage(std::string(kBadSerialText), "Boot header setup", SystemIcon::Warning);
            SetFocus(id);
            return;
        }
    }
    std::copy(edited.begin(), edited.end(), m_block.begin());
    EndDialog(kIdOk);
}
