/*
 * Talks to a connected device in text commands: finds its model, answers its login dialogue,
 * compares it with the document's device, restarts it and moves its memory in small chunks.
 * Commands go out through m_port, apart from memory writes, which m_items sends with its repeats,
 * and the login on the SPA-bus, which m_spaBus does. The password, its item name and the access
 * level are shared through CAccessState, so what one method stores there another sends later.
 * EnsureAccessLevel ties these together: check the level, send the password, log in, check again.
 * SetDocumentIdentity has to come before CheckDeviceIdentity, which otherwise has nothing to
 * compare.
 */
#include "comm/DeviceCommands.h"

#include "comm/AccessState.h"
#include "comm/ComPort.h"
#include "comm/ItemCommands.h"
#include "comm/SpaBus.h"
#include "common/FormatText.h"
#include "common/HexDigit.h"
#include "common/Host.h"
#include "common/LogText.h"
#include "common/MessageCatalog.h"
#include "common/ProgressLogDlg.h"
#include "common/StringTools.h"
#include "common/Utf8.h"
#include "platform/Pump.h"
#include "platform/SerialLine.h"

#include <algorithm>

namespace {

constexpr size_t kIdentifyReplyLimit = 4094;
constexpr size_t kVersionReadSize = 96;
constexpr size_t kTypeReplyLimit = 510;
constexpr size_t kSerialReplyLimit = 511;
// Exclusive limit: a level value of 127 bytes is the longest that can match.
constexpr size_t kLongestLevelValue = 128;
// Fewest choices the AccessLevel range must offer before it is indexed by level.
constexpr size_t kLevelChoices = 4;
constexpr uint32_t kNetworkResetPumpMs = 1000;
constexpr uint32_t kSerialResetPumpMs = 10;
constexpr uint32_t kEmptyLinePumpMs = 1000;
constexpr size_t kDocSerialWidth = 15;
constexpr size_t kDocTypeWidth = 220;
constexpr size_t kIdentityItemWidth = 32;
// Exclusive bound of a start address: 0xFFFFFF, the largest accepted, still fits the six hex
// digits of a "mem" command.
constexpr uint32_t kLargestAddress = 0x1000000;
constexpr int kLargestDump = 1024;
constexpr int kDumpChunk = 16;
// Bytes in one "mem" command: "mem 002000" is 10 characters and 26 times " hh" another 78, so the
// line stays at 88.
constexpr int kMemoryChunk = 26;
constexpr int kMemoryWordChunk = 256;
constexpr size_t kMemoryReplyLimit = 60;
constexpr uint32_t kKeepAliveIdleMs = 20000;


constexpr std::string_view kLoginPrompt = ":";
constexpr std::string_view kLoginDone = "OK";

// Model names in the answer to "v", searched in this order, and their family codes.
struct Family {
    std::string_view model;
    std::string_view code;
};
// The first entry found anywhere in the reply wins, so a name that contains another one must stand
// ahead of it. Several names may share a code.
constexpr Family kFamilies[] = {
    {"QN471", "K9"},       {"ZOLT K9", "K9"},         {"TQ K9", "K9"},           {"QN418", "14"},
    {"ZOLT 14", "14"},     {"ZEB 8HMk", "ZEB"},       {"ZOLT 812", "812"},       {"ZOLT 8XX", "8XX"},
    {"KALDORA T7U", "T7U"}, {"KALDORA T7X", "T7X"},
};

// Firmware that knows no login dialogue.
constexpr std::string_view kNoLoginVersions[] = {"V5.", "V4.", "V3."};

// An empty stored password means that none was set; the login then answers with the default, the
// same choice SendPassword makes.
std::string CurrentOrDefaultPassword()
{
    std::string password = CAccessState::Current().Password();
    return password.empty() ? CAccessState::DefaultDevicePassword() : password;
}

} // namespace

// m_port and m_line are bound to the same port object. Port, bus and items are held by reference
// and must outlive this object.
CDeviceCommands::CDeviceCommands(CComPort& port, CSpaBus& spaBus, CItemCommands& items)
    : m_port(port), m_line(port), m_spaBus(spaBus), m_items(items)
{
}

// Gives 0 when the port is closed or "v" fails, 1 for a known model and 2 when the device answered
// but names none of them. The code is written only together with 1; otherwise the caller's string
// keeps its content.
int CDeviceCommands::IdentifyFamily(CProgressLogDlg* progress, std::string* code)
{
    if (m_line.FailClosed())
        return 0;
    std::string reply;
    if (!TransactionSucceeded(m_port.Transact("v", &reply, kStandardPrompt, false, progress, kIdentifyReplyLimit)))
        return 0;
    for (const Family& family : kFamilies) {
        if (reply.find(family.model) != std::string::npos) {
            if (code != nullptr)
                code->assign(family.code);
            return 1;
        }
    }
    return 2;
}

bool CDeviceCommands::Login(std::optional<std::string_view> password, CProgressLogDlg* progress)
{
    if (m_line.FailClosed())
        return false;
    // Stored before the first command, so the new password stays in force even when this login
    // fails.
    if (password)
        CAccessState::Current().SetPassword(*password);
    const int family = IdentifyFamily(progress, nullptr);
    if (family == 0)
        return false;
    // Only a device of unknown model is asked for its version. One that starts with "V3.", "V4."
    // or "V5." counts as logged in without any dialogue; if the version cannot be read, the normal
    // login follows.
    if (family == 2) {
        std::string version;
        if (m_port.GetItem("PrgVersion", version, kVersionReadSize, progress) != 0 &&
            std::ranges::any_of(kNoLoginVersions, [&](std::string_view v) { return version.starts_with(v); }))
            return true;
    }
    if (m_port.IsSpaBusMode())
        return m_spaBus.Login(progress);

    std::string reply;
    const int result = m_port.Transact("login", &reply, kLoginPrompt, false, progress);
    m_port.Purge();
    return TransactionSucceeded(result) && AnswerLoginQuestions(reply, progress);
}

// Only the device's "OK" after the application counts as a login.
bool CDeviceCommands::AnswerLoginQuestions(std::string_view firstQuestion, CProgressLogDlg* progress)
{
    // Transact writes each reply into this string, so the reply to one answer is the next
    // question. The device leads the order; the loop only looks up what is asked.
    std::string question(firstQuestion);
    // One flag for each question. A question that comes back, such as "Password" after a refused
    // password, ends the dialogue instead of looping, so at most three answers are sent.
    bool asked[3] = {};
    for (;;) {
        TrimTrailingBlanksA(question);
        int step = -1;
        std::string answer;
        if (question == "User") {
            step = 0;
            answer = CAccessState::kLoginUser;
        } else if (question == "Password") {
            step = 1;
            answer = CurrentOrDefaultPassword();
            // Has to precede the Transact below, because the password is the next line that call
            // sends.
            m_port.MarkNextLineAsPassword();
        } else if (question == "Application") {
            step = 2;
            answer = CAccessState::kLoginApplication;
        }
        if (step < 0 || asked[step])
            return false;
        asked[step] = true;
        // The user and the password are each followed by another question ending in ":", while the
        // application has to be followed by "OK".
        const std::string_view prompt = step == 2 ? kLoginDone : kLoginPrompt;
        if (!TransactionSucceeded(m_port.Transact(answer, &question, prompt, false, progress)))
            return false;
        if (step == 2)
            return true;
    }
}

// Sends "s <item>=<password>". With no item name stored, the default name is used and also kept
// for later calls.
bool CDeviceCommands::SendPasswordTo(std::string_view password)
{
    std::string item = CAccessState::Current().PasswordItem();
    if (item.empty()) {
        item = CAccessState::kDefaultPasswordItem;
        CAccessState::Current().SetPasswordItem(item);
    }
    // Registered before the command goes out, since that command line holds the password as this
    // item's value.
    m_port.PasswordMask().AddPasswordItem(item);
    const std::string command = "s " + item + "=" + std::string(password);
    return TransactionSucceeded(m_port.Transact(command, nullptr, kStandardPrompt, false, nullptr));
}

// Without an argument the stored password is sent again. One longer than kLongestPassword is not
// stored, and the earlier one is sent; an empty one is stored and leads to the default password.
int CDeviceCommands::SendPassword(std::optional<std::string_view> password)
{
    if (m_line.FailClosed())
        return 0;
    if (password && password->size() <= CAccessState::kLongestPassword)
        CAccessState::Current().SetPassword(*password);
    const std::string current = CAccessState::Current().Password();
    if (current.empty())
        return SendDefaultPassword();
    return SendPasswordTo(current) ? 1 : 0;
}

// Leaves the stored password as it is, unlike SendPassword with an argument.
int CDeviceCommands::SendDefaultPassword()
{
    if (m_line.FailClosed())
        return 0;
    return SendPasswordTo(CAccessState::DefaultDevicePassword()) ? 1 : 0;
}

// Writes to the default password item, whatever item name CAccessState holds, and stores nothing
// there. The result is that of SetItem.
int CDeviceCommands::SendCalibrationPassword(CProgressLogDlg* progress)
{
    return m_port.SetItem(CAccessState::kDefaultPasswordItem, CAccessState::CalibrationPassword(), progress);
}

// True only when the device's AccessLevel equals the choice that belongs to the level in
// CAccessState. A failed read, a range that is no ENUM, too few choices or a level out of bounds
// all give false.
bool CDeviceCommands::CheckAccessLevel()
{
    ItemDescription record;
    if (!m_port.ReadItemDescription("AccessLevel", record, nullptr) || !record.range.starts_with("ENUM "))
        return false;
    const std::vector<std::string> choices = CItemCommands::EnumChoices(record.range);
    if (choices.size() < kLevelChoices)
        return false;
    const int level = CAccessState::Current().Level();
    if (level < kAccessUser || level > kAccessConfigurator)
        return false;
    std::string value = Utf16ToUtf8(record.value);
    UnquoteA(value);
    // The choices are taken in the order of the levels: kAccessUser compares with choice 0, the
    // level after it with choice 1.
    return value.size() < kLongestLevelValue && value == choices[static_cast<size_t>(level - kAccessUser)];
}

bool CDeviceCommands::EnsureAccessLevel(CProgressLogDlg* progress)
{
    if (CheckAccessLevel())
        return true;
    if (m_port.IsSpaBusMode() && !m_port.SpaFlushText(progress))
        return false;
    m_port.Purge();
    // A serial device that does not take the password may have come back at another rate.
    if (SendPassword(std::nullopt) == 0) {
        // A port that is not serial gives up here; a serial one gets a single rate search and one
        // more try.
        if (m_port.GetPortType() != kPortTypeSerial)
            return false;
        m_port.FindDeviceBaudRate(progress);
        if (SendPassword(std::nullopt) == 0)
            return false;
    }
    // The login's result is dropped on purpose of the check after it: only the level the device
    // then reports decides.
    Login(std::nullopt, nullptr);
    return CheckAccessLevel();
}

// Texts beyond their width are cut, so a type of 300 characters keeps 220. An empty item name or
// document text switches off that half of CheckDeviceIdentity. A Yes given earlier stays in force
// until ClearDeviceIdentity.
void CDeviceCommands::SetDocumentIdentity(std::u16string_view deviceType, std::u16string_view serialNumber,
                                          std::string_view typeItem, std::string_view serialItem)
{
    m_docDeviceType.assign(deviceType.substr(0, std::min(deviceType.size(), kDocTypeWidth)));
    m_docSerialNumber.assign(serialNumber.substr(0, std::min(serialNumber.size(), kDocSerialWidth)));
    m_typeItemName.assign(typeItem.substr(0, std::min(typeItem.size(), kIdentityItemWidth)));
    m_serialItemName.assign(serialItem.substr(0, std::min(serialItem.size(), kIdentityItemWidth)));
}

// With the names empty, a later CheckDeviceIdentity on an open port returns 1 without asking the
// device. The mismatch flag is not touched here; that later check resets it.
void CDeviceCommands::ClearDeviceIdentity()
{
    m_docDeviceType.clear();
    m_docSerialNumber.clear();
    m_typeItemName.clear();
    m_serialItemName.clear();
    m_identityConfirmed = false;
}

int CDeviceCommands::ReadIdentityItem(const std::string& item, std::string& value, size_t limit,
                                      CProgressLogDlg* progress)
{
    return m_port.Transact("g " + item, &value, kStandardPrompt, true, progress, limit);
}

// No, and closing the box in any other way, stop the connection.
bool CDeviceCommands::ConfirmOtherDevice(int code, const std::vector<std::u16string>& texts)
{
    const std::vector<MessageArg> args(texts.begin(), texts.end());
    if (IHost::Current().AskMessage(code, 0, args) == kResultYes) {
        // Makes later checks return 1 at once, with no question to device or user, until
        // ClearDeviceIdentity.
        m_identityConfirmed = true;
        return true;
    }
    m_line.MarkClosed();
    return false;
}

// Gives 1 to go on and 0 when the port is closed, a read fails or the user declines. The type is
// compared first, and a differing type settles the call: the serial number is not read even after
// a Yes. The mismatch flag stays set after that Yes, so both facts can be asked for separately.
int CDeviceCommands::CheckDeviceIdentity(CProgressLogDlg* progress)
{
    if (m_identityConfirmed)
        return 1;
    if (m_line.FailClosed())
        return 0;
    m_identityMismatch = false;
    const std::u16string& docType = m_docDeviceType;
    const std::u16string& docSerial = m_docSerialNumber;
    if (!m_typeItemName.empty() && !docType.empty()) {
        std::string type;
        if (!TransactionSucceeded(ReadIdentityItem(m_typeItemName, type, kTypeReplyLimit, progress)))
            return 0;
        const std::u16string deviceType = Utf8ToUtf16(type);
        if (deviceType != docType) {
            m_identityMismatch = true;
            return ConfirmOtherDevice(kMsgWrongDevice, {docType, deviceType}) ? 1 : 0;
        }
    }
    if (!m_serialItemName.empty() && !docSerial.empty()) {
        std::string serial;
        if (!TransactionSucceeded(ReadIdentityItem(m_serialItemName, serial, kSerialReplyLimit, progress)))
            return 0;
        const std::u16string deviceSerial = Utf8ToUtf16(serial);
        if (deviceSerial != docSerial) {
            m_identityMismatch = true;
            // The document's type stands for both devices here, because the types were either
            // found equal above or not compared.
            return ConfirmOtherDevice(kMsgWrongSerialNumber, {docType, docSerial, docType, deviceSerial}) ? 1 : 0;
        }
    }
    return 1;
}

int CDeviceCommands::ResetDevice(CProgressLogDlg* progress)
{
    // No prompt is given to wait for. The waits below run whether or not the command succeeded,
    // and its result is returned after them.
    const int result = m_port.Transact("reset", nullptr, std::nullopt, false, progress);
    if (m_port.GetPortType() == kPortTypeNetwork) {
        platform::PumpFor(kNetworkResetPumpMs);
    } else {
        if (platform::CSerialLine* line = m_line.SerialLine(); line != nullptr && m_port.IsOpen())
            line->Drain();
        platform::PumpFor(kSerialResetPumpMs);
    }
    return result;
}

// Goes out by WriteCommand instead of Transact, so no reply is judged; the purge follows a second
// of pumping, to drop what came in meanwhile.
void CDeviceCommands::SendEmptyLine()
{
    m_port.WriteCommand("");
    platform::PumpFor(kEmptyLinePumpMs);
    m_port.Purge();
}

// Reads 1 to 1024 bytes in chunks of 16, with the address in hex and the count in decimal: 40
// bytes from 0x1000 become "dump bytes 1000 16", "dump bytes 1010 16" and "dump bytes 1020 8". On
// 0 the buffer may already hold the bytes read before the failure.
int CDeviceCommands::DumpMemory(uint8_t* buffer, uint32_t address, int count, CProgressLogDlg* progress)
{
    if (m_line.FailClosed() || address >= kLargestAddress || count < 1 || count > kLargestDump || buffer == nullptr)
        return 0;
    while (count > 0) {
        const int chunk = std::min(count, kDumpChunk);
        const std::string command = FormatText("dump bytes %lX %d", static_cast<unsigned long>(address), chunk);
        std::string reply;
        if (!TransactionSucceeded(m_port.Transact(command, &reply, kStandardPrompt, true, progress)))
            return 0;
        if (m_line.UserStopped(progress))
            return 0;
        // "AAAAAA: hh hh ...": the bytes three characters apart behind the ": ".
        const size_t colon = reply.find(": ", 3);
        if (colon == std::string::npos)
            return 0;
        for (int i = 0; i < chunk; ++i) {
            // In "001000: 3F A2" the colon is at 6, so byte 0 is read at 8 and byte 1 at 11. A
            // reply that ends too soon gives -1 for the digits and fails the dump.
            const size_t at = colon + 2 + 3 * static_cast<size_t>(i);
            const int high = at + 1 < reply.size() ? HexDigit(reply[at]) : -1;
            const int low = at + 1 < reply.size() ? HexDigit(reply[at + 1]) : -1;
            if (high < 0 || low < 0)
                return 0;
            buffer[i] = static_cast<uint8_t>(high * 16 + low);
        }
        address += static_cast<uint32_t>(chunk);
        buffer += chunk;
        count -= chunk;
    }
    return 1;
}

// Sends the bytes in chunks of 26: 60 bytes at 0x2000 go to 002000, 00201A and 002034, the last
// with 8 bytes. When a chunk fails, those before it have already been sent.
int CDeviceCommands::WriteMemory(int space, uint32_t address, const uint8_t* bytes, int count,
                                 CProgressLogDlg* progress, bool logCommands)
{
    if (m_line.FailClosed() || bytes == nullptr || address >= kLargestAddress || count < 1)
        return 0;
    while (count > 0) {
        const int chunk = std::min(count, kMemoryChunk);
        // Space 1 is left out of the command: "mem 002000" as against "mem 2:002000" for space 2.
        std::string command = space == 1 ? FormatText("mem %06X", static_cast<unsigned>(address))
                                         : FormatText("mem %d:%06X", space, static_cast<unsigned>(address));
        for (int i = 0; i < chunk; ++i)
            command += FormatText(" %02X", bytes[i]);
        if (logCommands)
            LogLine(progress, command);
        if (!m_items.SendWithRepeat(command, kMemoryReplyLimit, progress))
            return 0;
        address += static_cast<uint32_t>(chunk);
        bytes += chunk;
        count -= chunk;
    }
    return 1;
}

// Each word goes out high byte first, 0x12AB as 12 AB. A full chunk of 256 words is 512 bytes,
// which WriteMemory splits into 20 commands. The address range is checked there, not here.
int CDeviceCommands::WriteMemoryWords(int space, uint32_t address, const uint16_t* words, int count,
                                      CProgressLogDlg* progress)
{
    if (m_line.FailClosed() || words == nullptr || count < 1)
        return 0;
    std::vector<uint8_t> bytes;
    while (count > 0) {
        const int chunk = std::min(count, kMemoryWordChunk);
        bytes.clear();
        for (int i = 0; i < chunk; ++i) {
            bytes.push_back(static_cast<uint8_t>(words[i] >> 8));
            bytes.push_back(static_cast<uint8_t>(words[i] & 0xFF));
        }
        if (WriteMemory(space, address, bytes.data(), 2 * chunk, progress, true) == 0)
            return 0;
        // Addresses count bytes, so they advance by two for each word.
        address += static_cast<uint32_t>(2 * chunk);
        words += chunk;
        count -= chunk;
    }
    return 1;
}

// Sends nothing until the port has been idle for more than 20 seconds; up to then it reports 1
// without a test.
int CDeviceCommands::KeepAlive()
{
    if (m_port.GetIdleTime() <= kKeepAliveIdleMs)
        return 1;
    if (!m_port.CheckAlive(true, nullptr))
        return 0;
    // The result is ignored: the return value says only that the device answered CheckAlive.
    SendPassword(std::nullopt);
    return 1;
}
