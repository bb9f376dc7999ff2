// CDevice: the relay's identification from the first group, its language and firmware version,
// and the report of a relay whose answers the program cannot use.

#include "model/Device.h"

#include "comm/AccessState.h"
#include "comm/ComPort.h"
#include "common/LogText.h"
#include "common/ProgramContext.h"
#include "common/ProgressLogDlg.h"
#include "common/Utf8.h"
#include "model/ModelMessage.h"
#include "model/ParamGroup.h"
#include "model/ParamTypeCode.h"
#include "shell/FrameServices.h"

#include <array>
#include <cstdio>
#include <optional>
#include <utility>

namespace {

constexpr std::u16string_view kMissing = u"ERR";
constexpr std::u16string_view kDifferentialType = u"ZOLT 748";
constexpr std::u16string_view kDifferentialName = u"DIFFERENTIAL PROTECTION RELAY";
// "g Language" and the firmware versions: replies of at most 256 characters, items of 254 bytes.
constexpr std::size_t kLanguageReplyLimit = 256;
constexpr std::size_t kItemReplySize = 254 + 3;
// What the problem report shows of the relay's type and version.
constexpr std::size_t kReportedTextLength = 16;

// Strips blanks as well as line ends, but only at the two ends: "\r\n1.20 \r\n" becomes "1.20". A
// text of nothing else must be caught first, because substr would throw with npos as its start.
std::string WithoutLineEnds(std::string text)
{
    const std::size_t first = text.find_first_not_of("\r\n ");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of("\r\n ") - first + 1);
}

std::u16string WithoutLineEnds(std::u16string text)
{
    const std::size_t first = text.find_first_not_of(u"\r\n ");
    if (first == std::u16string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(u"\r\n ") - first + 1);
}

// "%d.%d" after an optional leading "V".
std::optional<std::pair<int, int>> ParseVersion(std::string text)
{
    if (!text.empty() && text.front() == 'V')
        text.erase(0, 1);
    int major = 0;
    int minor = 0;
    // Both numbers must be converted, while whatever follows the second is ignored: "V2.15b" gives
    // 2 and 15, "2" gives no version.
    if (std::sscanf(text.c_str(), "%d.%d", &major, &minor) != 2)
        return std::nullopt;
    return std::pair{major, minor};
}

} // namespace

// Name, type and serial number are the items 0, 1 and 2 of the first group; the password item and
// the locations are found by their place after a marker. A missing group or item leaves "ERR" in
// the texts. The result is false only when there is no port, and the texts have been set even
// then.
bool CDevice::ReadIdentification(CComPort* port, CProgressLogDlg* /*progress*/)
{
    const CParamGroup* first = GetGroup(0);
    const auto item = [first](int index) { return first != nullptr ? first->GetParam(index) : nullptr; };
    const auto afterMarker = [first](ParamTypeCode marker, int offset) {
        return first != nullptr ? first->FindParam(std::to_string(marker), offset) : nullptr;
    };

    // What is handed on is the name of the item behind the marker, not its value; the access state
    // and the port must both know it.
    if (const CParameter* password = afterMarker(kCodePassword, 1)) {
        CAccessState::Current().SetPasswordItem(password->GetName());
        if (port != nullptr)
            port->SetPasswordItems({password->GetName()});
    } else {
        ShowModelMessage("ZC_PASSWORD code missing!");
        CAccessState::Current().SetPasswordItem(CAccessState::kDefaultPasswordItem);
    }

    const CParameter* nameItem = item(0);
    if (nameItem == nullptr)
        ShowModelMessage("Device name missing!");
    SetDeviceName(nameItem != nullptr ? nameItem->GetValue(0) : std::u16string(kMissing));
    const CParameter* typeItem = item(1);
    SetDeviceType(typeItem != nullptr ? typeItem->GetValue(0) : std::u16string(kMissing));
    const CParameter* serialItem = item(2);
    m_serialNumber.SetText(serialItem != nullptr ? serialItem->GetValueList().GetText() : std::u16string(kMissing));

    // The type has to be set before this test, since it chooses the substitute: exactly "ZOLT 748"
    // gives the differential relay's name, any other type gives "_". The "ERR" of a missing name
    // item passes the test unchanged.
    if (m_deviceName.empty() || m_deviceName.front() == u' ') {
        SetDeviceName(m_deviceType == kDifferentialType ? kDifferentialName : u"_");
        ShowModelMessage("Device name error!");
    }

    const std::array<std::pair<CTextLines*, CTextLines*>, 3> locations = {{
        {&m_mainLocation, &m_mainLocationItem},
        {&m_subLocation, &m_subLocationItem},
        {&m_customName, &m_customNameItem},
    }};
    // The order of the array is the order of the items behind the marker: main location at offset
    // 1, sub location at 2, custom name at 3. The first member of a pair takes the item's value,
    // the second its name.
    for (std::size_t i = 0; i < locations.size(); ++i) {
        const CParameter* location = afterMarker(kCodeShared, static_cast<int>(i) + 1);
        locations[i].first->SetText(location != nullptr ? location->GetValueList().GetText() : std::u16string(kMissing));
        locations[i].second->SetText(location != nullptr ? Utf8ToUtf16(location->GetName()) : std::u16string(kMissing));
    }

    // Up to here the model alone is enough, so the identification can be refreshed without a
    // connection; only the rest needs the port.
    if (port == nullptr)
        return false;
    if (typeItem == nullptr)
        ShowModelMessage("Device type item missing!");
    if (serialItem == nullptr)
        ShowModelMessage("Serial number item missing!");
    port->SetDocumentIdentity(m_deviceType, m_serialNumber.GetText(), typeItem != nullptr ? typeItem->GetName() : "ERR",
                              serialItem != nullptr ? serialItem->GetName() : "ERR");
    return true;
}

// Compares the six texts before and after reading them anew from the first group, and makes the
// document untitled only when one of them differs. The result of the reading is not needed, as the
// texts are set without an active port too.
void CDevice::UpdateIdentification()
{
    const auto identity = [this] {
        return std::array<std::u16string, 6>{m_deviceName,          m_deviceType,         m_serialNumber.GetText(),
                                             m_mainLocation.GetText(), m_subLocation.GetText(), m_customName.GetText()};
    };
    const auto before = identity();
    ReadIdentification(shell::IFrameServices::Current().ActivePort(), nullptr);
    if (identity() != before)
        shell::IFrameServices::Current().MarkDocumentUntitled(*this);
}

// Two questions decide the language: the command "g Language" and then the item "ExtLan", which
// overrides the first whenever it can be read. After the command alone, a cancel keeps the
// language known before and any other failure makes it unknown. Without a port nothing is asked
// and the stored language is returned.
int32_t CDevice::ReadLanguage(CComPort* port, CProgressLogDlg* progress)
{
    if (port == nullptr)
        return m_language;
    std::u16string reply;
    int32_t language = m_language.load();
    const int result = port->Command("g Language", &reply, kStandardPrompt, true, progress, kLanguageReplyLimit);
    if (result == kTransactDone || result == kTransactRetried) {
        const std::u16string told = WithoutLineEnds(reply);
        language = told == u"2nd" || told == u"Suomi" ? kLanguageFinnish : kLanguageOther;
    } else if (result != kTransactCancelled) {
        if (progress != nullptr)
            progress->AddLine("Language error!");
        language = kLanguageUnknown;
    }
    std::string display;
    // Asked even when the command failed, so it can still settle an unknown language. Here the
    // beginning of the text is enough, whereas the reply above must match as a whole.
    if (port->GetItem("ExtLan", display, kItemReplySize, progress) != 0)
        language = WithoutLineEnds(display).starts_with("Suomi") ? kLanguageFinnish : kLanguageOther;
    // Stored once, after both questions, so that no reader of the member sees the intermediate
    // result.
    m_language.store(language);
    return language;
}

// Gives 3 when the relay's major version is above the model's, 2 when it is below, 1 when the
// majors are equal and the relay's minor is not lower, and 0 otherwise or when either version
// cannot be had. A model of 2.10 gives 1 against a relay of 2.12, 0 against 2.9 and 3 against 3.0.
int CDevice::CheckPrgVersion(CComPort* port, CProgressLogDlg* progress)
{
    const CParameter* item = FindParam("PrgVersion");
    std::string onDevice;
    if (item == nullptr || port == nullptr || port->GetItem("PrgVersion", onDevice, kItemReplySize, progress) == 0)
        return 0;
    const auto model = ParseVersion(Utf16ToUtf8(item->GetValue(0)));
    const auto device = ParseVersion(WithoutLineEnds(onDevice));
    if (!model || !device)
        return 0;
    if (model->first != device->first)
        return model->first < device->first ? 3 : 2;
    return model->second <= device->second ? 1 : 0;
}

// The relay is asked for its type and version before anything is written, and the port is marked
// as failed at the very end, after the log and the message. Callers that want to go on must reset
// the port's flags after this call.
void CDevice::LogCommProblem(CComPort* port, CProgressLogDlg* progress, std::string_view problem)
{
    // A question that fails, a missing port and a blank answer all become "?", so the report keeps
    // its form.
    const auto ask = [port](const char* name) {
        std::string value;
        if (port == nullptr || port->GetItem(name, value, kLanguageReplyLimit + 3, nullptr) == 0)
            return std::string("?");
        value = WithoutLineEnds(value);
        return value.empty() ? std::string("?") : std::string(Utf8Prefix(value, kReportedTextLength));
    };
    const std::string type = ask("DeviceType");
    const std::string version = ask("PrgVersion");
    const std::string trimmed = WithoutLineEnds(std::string(problem));
    if (progress != nullptr) {
        const ProgramContext program = ProgramContext::Current();
        // The two rulers in one entry: the window drops a line that repeats the one before.
        const std::string hashes(60, '#');
        for (const std::string& line :
             {hashes + "\r\n" + hashes, std::string("####"),
              std::string(LogText(progress, "###    S E R I A L   C O M M U N I C A T I O N   P R O B L E M",
                                  "###    S A R J A L I I K E N N E   O N G E L M A")),
              std::string("##"),
              std::string(LogText(progress, "##  - The device is incompatible with ZOLTCFG!",
                                  "##  - Laite ei ole yhteensopiva ZOLTCFG:n kanssa!")),
              std::string(LogText(progress, "##  - Please save this log to a file and send it to the manufacturer.",
                                  "##  - Tallenna tämä loki tiedostoon ja lähetä se laitteen valmistajalle.")),
              std::string("##"), "##  " + program.programName + " = " + program.versionText,
              "##  Device = " + type + ", " + version})
            progress->AddLine(line);
        // Only the log line depends on there being some text left after trimming; the message
        // below is shown in any case, with the problem as it was passed.
        if (!trimmed.empty())
            progress->AddLine(std::string(LogText(progress, "##  Problems with = ", "##  Ongelmakohta = ")) + trimmed);
    }
    ShowModelMessage(std::string(problem));
    if (port != nullptr)
        port->SetFailureFlag();
}
