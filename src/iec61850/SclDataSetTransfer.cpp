// CSclConfigurator: the relay commands of the configuration and the dynamic datasets.
#include "iec61850/SclConfigurator.h"

#include "comm/ComPort.h"
#include "common/Host.h"
#include "common/ProgramContext.h"
#include "common/ProgressLogDlg.h"
#include "common/Utf8.h"

#include <array>
#include <cstdio>
#include <string>

namespace {

constexpr std::string_view kSeparatorLine = " ________________________________";

// Texts of the file go into command lines as they are: one that could end the line, start a
// "$XX" escape or hold a blank would make the relay run something else than this command.
bool IsPlainCommandText(std::u16string_view text)
{
    for (const char16_t c : text) {
        if (c <= u' ' || c == u'$' || c == 0x7F)
            return false;
    }
    return true;
}

std::string Formatted(const char* format, int a, int b = 0)
{
    std::array<char, 96> text{};
    std::snprintf(text.data(), text.size(), format, a, b);
    return text.data();
}

std::u16string MemberReference(const SclFcda& fcda)
{
    std::u16string reference(fcda.prefix);
    reference.append(fcda.lnClass).append(fcda.lnInst).append(u".").append(fcda.fc).append(u".").append(fcda.doName);
    if (!fcda.daName.empty())
        reference.append(u".").append(fcda.daName);
    return reference;
}

} // namespace

void CSclConfigurator::OpenProgress(int operation)
{
    if (m_progress == nullptr)
        return;
    if (!m_progress->IsCreated()) {
        m_progress->Create();
        m_progress->SetLanguage(m_language);
        m_progress->ClearLog();
    } else {
        m_progress->SetOperation(operation);
    }
}

int CSclConfigurator::Send(const std::string& command)
{
    if (m_port == nullptr)
        return kTransactNotOpen;
    if (m_stopped)
        return kTransactNoResponse;
    const int result = m_port->Command(command, nullptr, kStandardPrompt, true, m_progress);
    if (result == kTransactNoResponse || result == kTransactNotOpen || result == kTransactCancelled)
        m_stopped = true;
    return result;
}

// The members one by one; the first one refused ends the list, and the relay is then told of no
// members, so that it keeps no half dataset. True when all arrived.
bool CSclConfigurator::WriteDataSet(int number, const SclDataSet& dataSet)
{
    if (m_progress != nullptr) {
        m_progress->AddLine(kSeparatorLine);
        m_progress->AddLine(Formatted("/STARTS WRITING Dynamic DS%d", number));
        m_progress->SetRange(0, static_cast<int>(dataSet.fcdas.size()));
    }
    const std::string nodes = Formatted("s S61850_DS%02d_Nodes", number);
    const std::u16string name = std::u16string(dataSet.lnName).append(u".").append(dataSet.name);
    int accepted = 0;
    bool complete = IsPlainCommandText(name);
    for (size_t k = 1; complete && k <= dataSet.fcdas.size(); ++k) {
        const std::u16string reference = MemberReference(dataSet.fcdas[k - 1]);
        if (!IsPlainCommandText(reference) ||
            !TransactionSucceeded(Send(nodes + Formatted("[%d]=", static_cast<int>(k)) + Utf16ToUtf8(reference)))) {
            complete = false;
            break;
        }
        ++accepted;
        if (m_progress != nullptr)
            m_progress->SetPos(static_cast<int>(k) - 1);
    }
    if (!complete) {
        accepted = 0;
        if (!m_stopped)
            ReportError("Dataset " + Utf16ToUtf8(name) + " was not written");
    }
    Send(nodes + Formatted("[0]=%d", accepted));
    if (accepted != 0)
        Send(Formatted("s S61850_DS%02d_Name=", number) + Utf16ToUtf8(name));
    return complete;
}

void CSclConfigurator::ReportError(const std::string& text) const
{
    if (m_progress == nullptr)
        return;
    m_progress->AddError(text);
    m_progress->CountError();
}

void CSclConfigurator::ShowMessage(const std::string& text) const
{
    IHost::Current().ShowSystemMessage(text, ProgramContext::Current().programName, SystemIcon::Warning);
}
