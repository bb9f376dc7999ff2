/*
 * Builds what a message box shows from a built-in English table, the optional translation table
 * and the caller's arguments. MessageByCode and RangeQuestion work alike: TableLines fetches the
 * translated lines, ApplyRow copies the icon and buttons, and FillLines picks each text and puts
 * the arguments in. A translated line wins over the built-in one at its own place, so a
 * half-translated message shows both languages. MessageByCode applies the caller's flags last, so
 * they override the row. Nothing is kept between calls; each result is built afresh and returned
 * by value.
 */
#include "common/MessageCatalog.h"

#include "common/LanguageTable.h"
#include "common/Utf8.h"

#include <variant>

namespace {

// Y, N and C stand for the Yes, No and Cancel buttons a set shows, and ApplyRow turns a set into
// separate booleans. A new set has to be added to the tests there, or its box gets no buttons.
enum class Buttons { YNC, YN, YC, C, Y, OK };

// A row's unused text lines must be "", not null, because FillLines makes a std::string from the
// pointer. The caption may be null only in the range question's row, which MessageByCode leaves
// out.
struct CatalogRow {
    const char* caption;
    std::array<const char*, 3> lines;
    int icon;
    Buttons buttons;
    int defaultButton;
};

// Taken from the last code, so a new last code has to be put here too. A surplus row does not
// compile, but a forgotten one does: it is filled with null pointers and zeros.
constexpr int kCodeCount = kMsgLatchesNotReleased + 1;

// clang-format off
constexpr CatalogRow kCatalog[kCodeCount] = {
    {"Document not saved", {"Do you want to save the current document?", "(New file name will be asked)", ""}, kIconQuestion, Buttons::YNC, kButtonCancel},  // 0
    {"Document not saved", {"Do you want to save changes?", "", ""}, kIconQuestion, Buttons::YNC, kButtonCancel},  // 1
    {"Record not saved", {"Do you want to save the current record?", "", ""}, kIconQuestion, Buttons::YNC, kButtonCancel},  // 2
    {"Disturbance Record", {"No record available!", "", ""}, kIconExclamation, Buttons::C, kButtonCancel},  // 3
    {"Disturbance Record", {"Clear the oldest record from device?", "", ""}, kIconQuestion, Buttons::YN, kButtonYes},  // 4
    {"Disturbance Record", {"Clear all records from device?", "", ""}, kIconQuestion, Buttons::YN, kButtonNo},  // 5
    {"Disturbance Record", {"Device has %d Disturbance Recording(s).", "Do you want to read the oldest record now?", ""}, kIconQuestion, Buttons::YN, kButtonYes},  // 6
    {"Disturbance record file error", {"Channel read error!", "", ""}, kIconExclamation, Buttons::C, kButtonCancel},  // 7
    {"Disturbance record file error", {"Channel error!", "", ""}, kIconExclamation, Buttons::C, kButtonCancel},  // 8
    {"Disturbance record read error", {"Cannot lock memory!", "", ""}, kIconExclamation, Buttons::C, kButtonCancel},  // 9
    {"Disturbance record read error", {"Some channels were missing on data stream!", "", ""}, kIconExclamation, Buttons::C, kButtonCancel},  // 10
    {"Wrong serial number", {"This document file was read from %s, sn:%s.", "Do you want to connect %s, sn:%s?", ""}, kIconQuestion, Buttons::YN, kButtonYes},  // 11
    {"Wrong Device", {"This document file was read from %s.", "Do you really want to connect %s?", ""}, kIconExclamation, Buttons::YN, kButtonNo},  // 12
    {"Device Utilities", {"Device will be rebooted.", "Do you want to continue?", ""}, kIconExclamation, Buttons::YN, kButtonNo},  // 13
    {"Boot Loader Needed", {"This utility needs the Zolt boot loader.", "It's included on every Zolt firmware packet (*.zef).", "Please select any available (for example ZOLT7xx_V4_81.zef)."}, kIconExclamation, Buttons::Y, kButtonYes},  // 14
    {"Firmware Update", {"The device won't be functioning for the next 10 minutes!", "Do you still want to continue?", ""}, kIconQuestion, Buttons::YN, kButtonNo},  // 15
    {"Firmware Update", {"Firmware updated succesfully", "", ""}, kIconExclamation, Buttons::OK, kButtonYes},  // 16
    {"Device DB Backup", {"Database backup created succesfully", "", ""}, kIconExclamation, Buttons::OK, kButtonYes},  // 17
    {"Device DB Restore", {"Database restored succesfully", "", ""}, kIconExclamation, Buttons::OK, kButtonYes},  // 18
    {"Boot-code Update", {"Boot-code updated succesfully", "", ""}, kIconExclamation, Buttons::OK, kButtonYes},  // 19
    {"Serial Communication", {"Device has to be rebooted now.", "Do you want to continue?", ""}, kIconExclamation, Buttons::YN, kButtonNo},  // 20
    {"Version number mismatch!", {"File is incompatible with the device.", "Cannot connect to the device.", ""}, kIconExclamation, Buttons::C, kButtonCancel},  // 21
    {"Serial Communication", {"Time & date sent succesfully", "", ""}, kIconExclamation, Buttons::OK, kButtonYes},  // 22
    {"Logic View", {"Do you want to add new function?", "", ""}, kIconExclamation, Buttons::YN, kButtonNo},  // 23
    {"Logic View", {"Do you want to remove connection?", "", ""}, kIconExclamation, Buttons::YN, kButtonNo},  // 24
    {"Read error", {"Would you like to retry?", "", ""}, kIconExclamation, Buttons::YN, kButtonCancel},  // 25
    // The range question: shown only through RangeQuestion, which supplies the caption.
    {nullptr, {"Cannot read setting range!", "Would you like to continue reading?", "Selecting YES will ignore range for this parameter."}, kIconExclamation, Buttons::YN, kButtonNo},  // 26
    {"Password", {"Incorrect password!", "", ""}, kIconExclamation, Buttons::C, kButtonCancel},  // 27
    {"Language changed", {"New language becomes valid after restarting Zoltcfg.", "", ""}, kIconExclamation, Buttons::OK, kButtonYes},  // 28
    {"Language Update", {"Language updated succesfully", "", ""}, kIconExclamation, Buttons::OK, kButtonYes},  // 29
    {"FLASH erase", {"FLASH memory will be erased!", "Do you really want to continue?", ""}, kIconExclamation, Buttons::YN, kButtonNo},  // 30
    {"Scaling error", {"%s samples overflow.", "Please change device scaling settings to allow measuring of", "higher primary values and try again."}, kIconExclamation, Buttons::C, kButtonCancel},  // 31
    {"Sample rate error", {"Unsupported sample rate (%s samples/cycle).", "Supported sample rates are 32 samples/cycle (preferred),", "16 and 8 samples/cycle (interpolated)."}, kIconExclamation, Buttons::C, kButtonCancel},  // 32
    {"Firmware update", {"Could not check device type. FLASH might be empty.", "Do you still want to continue updating?", ""}, kIconExclamation, Buttons::YN, kButtonNo},  // 33
    {"Problem with file", {"File corrupted", "", ""}, kIconNone, Buttons::C, kButtonCancel},  // 34
    {"Problem with file", {"Cannot open file", "", ""}, kIconNone, Buttons::C, kButtonCancel},  // 35
    {"Output matrix", {"Unknown signal name.", "Please close the file and re-read all settings from the device.", ""}, kIconNone, Buttons::Y, kButtonCancel},  // 36
    {"Release latches", {"Release all latches?", "", ""}, kIconNone, Buttons::YC, kButtonCancel},  // 37
    {"Release latches", {"Unable to release latches", "", ""}, kIconNone, Buttons::Y, kButtonCancel},  // 38
};
// clang-format on

// The icon, buttons and default button of a row.
void ApplyRow(MessageBoxContent& content, const CatalogRow& row)
{
    const Buttons b = row.buttons;
    content.icon = row.icon;
    // OK sets none of the three button fields below, since okMode alone describes that box; YC, by
    // contrast, sets `yes` and `cancel` and leaves `no` false.
    content.okMode = b == Buttons::OK;
    content.yes = b == Buttons::YNC || b == Buttons::YN || b == Buttons::YC || b == Buttons::Y;
    content.no = b == Buttons::YNC || b == Buttons::YN;
    content.cancel = b == Buttons::YNC || b == Buttons::YC || b == Buttons::C;
    content.defaultButton = row.defaultButton;
}

// Lines 0 (caption) to 3 of a code's table entry.
std::array<std::optional<std::string>, 4> TableLines(MessageCode code, const CLanguageTable* table)
{
    std::array<std::optional<std::string>, 4> lines;
    if (table != nullptr) {
        for (int i = 0; i < 4; ++i)
            lines[static_cast<size_t>(i)] = table->GetMessageText(code, i);
    }
    return lines;
}

// The text lines of a row, each replaced by the table's line of the same place; line 3 is never
// formatted, line 2 takes what line 1 left over.
void FillLines(MessageBoxContent& content, const CatalogRow* row, const std::array<std::optional<std::string>, 4>& table,
               std::span<const MessageArg> args)
{
    size_t used = 0;
    for (size_t i = 0; i < 3; ++i) {
        // Index 0 of the table's lines is the caption, hence i + 1. A table line that is present
        // but empty still replaces the English text, as only a missing one falls back; without a
        // row the fallback is an empty text.
        std::string text = table[i + 1].value_or(row != nullptr ? row->lines[i] : "");
        if (i < 2)
            text = FormatMessageLine(text, args, used);
        content.lines[i] = Utf8ToUtf16(text);
    }
}

// Each four-bit group is compared as a whole, because the values share bits: 0x30 (exclamation)
// contains 0x20 (question). Flags 0x24 give Yes and No with the question icon. A group with any
// other value leaves what the row set, and the default button is not touched here.
void ApplyFlags(MessageBoxContent& content, uint32_t flags)
{
    switch (flags & 0xF) {
    case kMbYesNoCancel: content.yes = content.no = content.cancel = true; break;
    case kMbYesNo:
        content.yes = content.no = true;
        content.cancel = false;
        break;
    default: break;
    }
    switch (flags & 0xF0) {
    case kMbIconQuestion: content.icon = kIconQuestion; break;
    case kMbIconExclamation: content.icon = kIconExclamation; break;
    default: break;
    }
}

} // namespace

std::string MessageArgText(const MessageArg& arg)
{
    if (const int32_t* number = std::get_if<int32_t>(&arg))
        return std::to_string(*number);
    // The variant holds a text here; std::get throws for any other alternative, so a further
    // argument type needs its own branch above.
    return Utf16ToUtf8(std::get<std::u16string>(arg));
}

std::string FormatMessageLine(std::string_view text, std::span<const MessageArg> args, size_t& used)
{
    std::string line(text);
    size_t pos = 0;
    // Stops when the arguments run out, so places left over stay in the text as "%d" or "%s".
    while (used < args.size()) {
        const size_t mark = line.find('%', pos);
        if (mark == std::string::npos)
            break;
        const char kind = mark + 1 < line.size() ? line[mark + 1] : '\0';
        if (kind != 'd' && kind != 's') {
            // Marking all arguments as used also stops the filling of the next line, which shares
            // this counter.
            used = args.size();
            break;
        }
        const std::string value = MessageArgText(args[used++]);
        line.replace(mark, 2, value);
        pos = mark + value.size();
    }
    return line;
}

MessageBoxContent MessageByCode(MessageCode code, uint32_t flags, std::span<const MessageArg> args,
                                const CLanguageTable* table)
{
    const auto lines = TableLines(code, table);
    // The range check must come before the lookup in kCatalog. The range question is treated as
    // unknown, since its row has a null caption.
    const bool known = code >= 0 && code < kCodeCount && code != kRangeQuestionCode;
    const CatalogRow* row = known ? &kCatalog[code] : nullptr;

    MessageBoxContent content;
    if (lines[0])
        content.caption = lines[0];
    else if (row != nullptr)
        content.caption = row->caption;
    if (row != nullptr)
        ApplyRow(content, *row);
    FillLines(content, row, lines, args);
    // Done after ApplyRow, which would otherwise overwrite the buttons and icon asked for.
    if (flags != 0)
        ApplyFlags(content, flags);
    return content;
}

MessageBoxContent RangeQuestion(const std::optional<std::string>& name, const std::optional<std::string>& description,
                                const CLanguageTable* table)
{
    const CatalogRow& row = kCatalog[kRangeQuestionCode];
    MessageBoxContent content;
    // Tests for presence, not content: an empty name with description B gives ",B". With neither,
    // the caption stays unset.
    if (name && description)
        content.caption = *name + "," + *description;
    else if (name)
        content.caption = name;
    else if (description)
        content.caption = description;
    ApplyRow(content, row);
    FillLines(content, &row, TableLines(kRangeQuestionCode, table), {});
    return content;
}
