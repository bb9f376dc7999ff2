// CSclConfigurator: configuring the relay from the chosen IED. The device model's items are set
// and marked changed (the frame's write-changed operation sends them); only the datasets and the
// external references go to the relay from here.
#include "iec61850/SclConfigurator.h"

#include "common/Utf8.h"
#include "model/Device.h"
#include "model/ParamAccess.h"
#include "model/Parameter.h"
#include "shell/ComThreadMailbox.h"
#include "shell/FrameServices.h"

#include <array>
#include <cstdio>
#include <string>

namespace {

// A value that the device model can hold as one element: a line break would split it into
// further elements, and the other control characters cannot travel in a set command.
bool FitsOneElement(std::u16string_view value)
{
    // Characters below 0x20, which include tab, CR and LF, and 0x7F refuse the text. An empty text
    // passes, so SetParamText tests for that case itself.
    for (const char16_t c : value) {
        if (c < u' ' || c == 0x7F)
            return false;
    }
    return true;
}

// The format must take exactly one int: "GOOSE_GCB%d_" with 2 gives "GOOSE_GCB2_". A result longer
// than 63 characters would be cut, not overflow the buffer.
std::string Numbered(const char* format, int n)
{
    std::array<char, 64> text{};
    std::snprintf(text.data(), text.size(), format, n);
    return text.data();
}

// Both flag changes belong together: the item is due for the write-changed operation, and it no
// longer counts as synchronised with the relay.
void MarkChanged(CParameter& item)
{
    item.SetWriteFlags(kWriteChanged);
    item.ClearReadFlags(kReadSynchronised);
}

// The datasets the relay holds itself, by the names they have in LLN0.
bool IsFixedDataSet(const SclDataSet& dataSet)
{
    // The match is exact and holds for LLN0 alone, so a "DS1" under another logical node is
    // handled as a dynamic dataset.
    static constexpr std::u16string_view kFixed[] = {u"DS1", u"DS2", u"DS3", u"DSG1", u"DSG2"};
    if (dataSet.lnName != u"LLN0")
        return false;
    for (const std::u16string_view name : kFixed) {
        if (dataSet.name == name)
            return true;
    }
    return false;
}

} // namespace

CSclConfigurator::CSclConfigurator() : CSclConfigurator(shell::IFrameServices::Current().ActiveDevice()) {}

// The pointer may be null: the limits then keep their defaults, FindItem finds nothing and
// ApplyIed gives -1.
CSclConfigurator::CSclConfigurator(CDevice* device) : m_device(device)
{
    ReadDeviceLimits();
}

void CSclConfigurator::ReadDeviceLimits()
{
    if (m_device == nullptr)
        return;
    // An item that the device lacks leaves its limit at the default: no input rows, and one MAC
    // column.
    if (const CParameter* ni = m_device->FindParam(kNiRowsItem))
        m_niCount = ni->GetElementCount();
    if (const CParameter* ani = m_device->FindParam(kAniRowsItem))
        m_aniCount = ani->GetElementCount();
    // Only the presence of this item counts, not its value: it selects "GOIDV" over "GOID" and
    // "RptIdV" over "RptId" in the names built later.
    m_goIdV = m_device->FindParam(kGoIdVItem) != nullptr;
    if (const CParameter* mac = m_device->FindParam(kMacColumnItem))
        m_macColumns = mac->GetEnumChoiceCount();
}

void CSclConfigurator::SetPort(CComPort* port, CProgressLogDlg* progress, int language)
{
    m_port = port;
    m_progress = progress;
    m_language = language;
}

bool CSclConfigurator::Run(bool& datasetsWritten)
{
    datasetsWritten = false;
    std::string path;
    if (!m_browse || m_browse(path) != 0)
        return false;
    // The result can be ignored: a failed parse leaves an empty tree, so SelectIed tells the user
    // and returns no IED, which ends the run below.
    ParseFile(path);
    if (!m_choose)
        return false;
    SclIed* ied = SelectIed(m_choose);
    if (ied == nullptr)
        return false;
    const int applied = ApplyIed(*ied);
    // Copied before the outcome is judged, so the caller learns that datasets were written even
    // when a later step failed and Run returns false.
    datasetsWritten = m_datasetsWritten;
    return applied == 0;
}

int CSclConfigurator::ApplyIed(SclIed& ied)
{
    // Both flags describe one pass only; a stop left over from an earlier pass would make Send
    // refuse each command.
    m_datasetsWritten = false;
    m_stopped = false;
    if (ied.accessPoints.empty())
        return -1;
    SclAccessPoint& accessPoint = ied.accessPoints.front();
    SclConnectedAp* connectedAp = FindConnectedAp(accessPoint.name, ied.name);
    // The last of the checks that come before any change: a -1 up to here leaves the device model
    // as it was, while a later one can follow items already set.
    if (connectedAp == nullptr || accessPoint.lDevices.empty() || m_device == nullptr)
        return -1;
    SclLDevice& lDevice = accessPoint.lDevices.front();

    SetAddressItems(ied, *connectedAp);
    SetGooseControlItems(connectedAp, lDevice);
    // Must come before the report controls: it fills in each deviceName that ResolveRcbDataSet
    // hands out for them.
    WriteDynamicDataSets(lDevice);
    if (m_stopped)
        return -1;
    SetReportControlItems(ied, lDevice);
    ApplyGooseInputs(lDevice);
    shell::Mailbox().RedrawParamView.store(true);
    return m_stopped ? -1 : 0;
}

void CSclConfigurator::SetAddressItems(const SclIed& ied, const SclConnectedAp& connectedAp)
{
    // The results of these calls are ignored on purpose of the rule in SetParamText: an address
    // part that the file leaves out is empty, gives -1 and leaves the item's present value alone.
    const SclAddress& a = connectedAp.address;
    SetParamText("I61850_AP_ID", {}, a.osiApTitle);
    SetParamText("I61850_AE_Qualifier", {}, a.osiAeQualifier);
    SetParamText("I61850_P_Selector", {}, a.osiPsel);
    SetParamText("I61850_S_Selector", {}, a.osiSsel);
    SetParamText("I61850_T_Selector", {}, a.osiTsel);
    SetParamText("I61850_IEDName", {}, ied.name);
    SetParamText("Ip", {}, a.ip);
    SetParamText("NMask", {}, a.ipSubnet);
    SetParamText("GW", {}, a.ipGateway);
    SetParamText("NTPS", {}, FindClockServerIp(connectedAp.subNetworkName));
}

void CSclConfigurator::SetGooseControlItems(SclConnectedAp* connectedAp, SclLDevice& lDevice)
{
    for (int n = 1; n <= 2; ++n) {
        const std::u16string name = n == 1 ? u"gcb1" : u"gcb2";
        const std::string prefix = Numbered("GOOSE_GCB%d_", n);
        // The address comes from the ConnectedAP and the control block from the LDevice, so the
        // two are looked up separately and either may be missing without holding back the other.
        if (const SclGse* gse = FindGse(connectedAp, name, lDevice.inst)) {
            SetParamText(prefix, "AddrMAC", gse->macAddress);
            SetParamText(prefix, "AddrVID", gse->vlanId);
            SetParamText(prefix, "AddrPrio", gse->vlanPriority);
            SetParamText(prefix, "AppID", gse->appId);
        }
        if (const SclGseControl* control = FindGseControl(&lDevice, name)) {
            // Two different identifiers are in play: the control block's appID goes to the GoID
            // item, while the appId of the GSE address went to "AppID" above.
            SetParamText(prefix, m_goIdV ? "GOIDV" : "GOID", control->appID);
            SetParamInt(prefix, "ConfRev", control->confRev);
        }
    }
}

void CSclConfigurator::SetReportControlItems(const SclIed& ied, SclLDevice& lDevice)
{
    for (const bool buffered : {false, true}) {
        for (int i = 1; i <= 8; ++i) {
            // For i = 3 and buffered, the file's "brcbEV3" or "brcbEV301" fills the items that
            // start with "S61850_BRCB3_". A block the file lacks leaves its items untouched.
            SclReportControl* rc = FindReportControl(&lDevice, Utf8ToUtf16(Numbered(buffered ? "brcbEV%d" : "urcbEV%d", i)));
            if (rc == nullptr)
                continue;
            // The resolved name is a temporary string, so the pool takes it to keep the text for
            // the record. From here on datSet holds the relay's name for the dataset, not the
            // file's reference.
            rc->datSet = m_texts.Add(ResolveRcbDataSet(ied, lDevice, rc->datSet));
            SetReportItems(Numbered(buffered ? "S61850_BRCB%d_" : "S61850_URCB%d_", i), *rc, buffered);
        }
    }
}

void CSclConfigurator::SetReportItems(std::string_view prefix, const SclReportControl& rc, bool buffered)
{
    SetParamText(prefix, "Dataset", rc.datSet);
    SetParamText(prefix, m_goIdV ? "RptIdV" : "RptId", rc.rptID);
    SetParamInt(prefix, "IntgPd", rc.intgPd);
    SetParamInt(prefix, "BufTm", rc.bufTime);
    const std::pair<std::string_view, bool> choices[] = {
        {"TrgOp_DC", rc.dchg},      {"TrgOp_QC", rc.qchg},       {"TrgOp_DU", rc.dupd},
        {"TrgOp_INT", rc.period},   {"TrgOp_GI", rc.gi},         {"OptFlds_SN", rc.seqNum},
        {"OptFlds_TS", rc.timeStamp}, {"OptFlds_RFI", rc.reasonCode}, {"OptFlds_DS", rc.dataSet},
        {"OptFlds_DR", rc.dataRef}, {"OptFlds_CR", rc.configRef}};
    // Choice 1 is on and 0 is off; with prefix "S61850_URCB1_" the first item is
    // "S61850_URCB1_TrgOp_DC".
    for (const auto& [suffix, on] : choices)
        SetParamEnum(prefix, suffix, on ? 1 : 0);
    if (buffered) {
        SetParamEnum(prefix, "OptFlds_BO", rc.bufOvfl ? 1 : 0);
        SetParamEnum(prefix, "OptFlds_EID", rc.entryID ? 1 : 0);
    }
}

// A dataset of LLN0 is referred to by its name, any other by its full reference.
std::u16string CSclConfigurator::ResolveRcbDataSet(const SclIed& ied, const SclLDevice& lDevice,
                                                   std::u16string_view datSet) const
{
    // With IED "REL1", LDevice "LD0" and dataset "Meas" of "MMXU1", the reference compared is
    // "REL1LD0/MMXU1.Meas"; "DS1" of LLN0 is compared as "DS1".
    for (const SclDataSet& dataSet : lDevice.dataSets) {
        std::u16string reference;
        if (dataSet.lnName != u"LLN0")
            reference.append(ied.name).append(lDevice.inst).append(u"/").append(dataSet.lnName).append(u".");
        reference.append(dataSet.name);
        if (reference == datSet)
            return dataSet.deviceName;
    }
    // A reference that matches no dataset becomes a real text, since SetParamText would refuse an
    // empty one and the item would keep its former dataset.
    return u"None";
}

CParameter* CSclConfigurator::FindItem(std::string_view first, std::string_view second, int element) const
{
    if (m_device == nullptr || element < 0)
        return nullptr;
    // Element 0 passes whatever the count, so an item without elements can take its first value.
    // With 6 elements, 5 is the last index accepted.
    CParameter* item = m_device->FindParam(std::string(first) + std::string(second));
    // A value past the item's elements would add elements the relay does not have.
    if (item == nullptr || (element > 0 && element >= item->GetElementCount()))
        return nullptr;
    return item;
}

// The element takes the value unless it holds it already (`holds`); `set` reports whether the
// item took it. A changed item waits for the write.
int CSclConfigurator::SetParam(std::string_view first, std::string_view second, int element,
                               const std::function<bool(CParameter&)>& holds, const std::function<bool(CParameter&)>& set)
{
    CParameter* item = FindItem(first, second, element);
    if (item == nullptr)
        return -1;
    // An equal value returns before the marking, so importing the same file again does not queue
    // unchanged items for writing.
    if (holds(*item))
        return 0;
    if (!set(*item))
        return -1;
    MarkChanged(*item);
    return 0;
}

int CSclConfigurator::SetParamText(std::string_view first, std::string_view second, std::u16string_view value,
                                   int element)
{
    if (value.empty() || !FitsOneElement(value))
        return -1;
    // The lambdas capture by reference, which works because SetParam calls them before it returns
    // and does not keep them.
    return SetParam(
        first, second, element, [&](CParameter& item) { return item.GetValue(element) == value; },
        [&](CParameter& item) {
            item.SetValue(element, value);
            return true;
        });
}

// An empty element reads as 0, but holds no number the relay has.
int CSclConfigurator::SetParamInt(std::string_view first, std::string_view second, int32_t number, int element)
{
    return SetParam(
        first, second, element,
        [&](CParameter& item) { return item.GetValueInt(element) == number && !item.GetValue(element).empty(); },
        [&](CParameter& item) {
            item.SetValueInt(element, number);
            return true;
        });
}

int CSclConfigurator::SetParamEnum(std::string_view first, std::string_view second, int choice, int element)
{
    return SetParam(
        first, second, element, [&](CParameter& item) { return item.FindEnumIndex(element) == choice; },
        [&](CParameter& item) { return item.SelectEnumChoice(choice, element) == 0; });
}

void CSclConfigurator::WriteDynamicDataSets(SclLDevice& lDevice)
{
    OpenProgress(kOperationDataSets);
    // The relay's dynamic datasets are deleted before new ones are numbered from 1. If the relay
    // is lost here, Send sets m_stopped and the loop writes none.
    Send("s I61850_DeleteDatasets=#1");
    // Counts dynamic datasets only: for DS1, Meas, DS2, Trip in file order, Meas gets 1 and Trip
    // gets 2.
    int number = 1;
    for (SclDataSet& dataSet : lDevice.dataSets) {
        if (IsFixedDataSet(dataSet)) {
            dataSet.deviceName = dataSet.name;
            continue;
        }
        // Skips rather than leaves the loop, because a fixed dataset further on still needs its
        // deviceName. With a limit of 11, a twelfth dynamic dataset is passed over.
        if (m_port == nullptr || number > kMaxDynamicDataSets || m_stopped)
            continue;
        WriteDataSet(number, dataSet);
        // The number is not padded here, unlike in the commands of WriteDataSet: dataset 1 is
        // "DSD1" for the report controls but "S61850_DS01_Nodes" in the command.
        dataSet.deviceName = m_texts.Add(Numbered("DSD%d", number));
        ++number;
        m_datasetsWritten = true;
    }
}
