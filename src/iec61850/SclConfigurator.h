#pragma once
// The object of the command that configures the relay from an SCD, CID or IID file: a SAX parse
// of the file keeps what the configuration needs (the subnetworks' connected access points with
// their addresses, and per IED its access points, logical devices, datasets, report and GSE
// control blocks and input references), and the user picks the IED that is this relay. Lives on
// the stack of one command, on the user-interface thread.

#include "iec61850/SclAttributeList.h"
#include "iec61850/SclConnectedAp.h"
#include "iec61850/SclGooseSource.h"
#include "iec61850/SclIed.h"
#include "iec61850/SclTextPool.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

struct _xmlParserCtxt;

class CComPort;
class CDevice;
class CParameter;
class CProgressLogDlg;

class CSclConfigurator {
public:
    // Offers the IED names to the user: the name chosen, or nothing for Cancel.
    using IedChooser = std::function<std::optional<std::u16string>(const std::vector<std::u16string>& names)>;
    // Asks for the SCL file: 0 with its path (UTF-8) in `path`, -1 for Cancel (BrowseSclFile).
    using FileBrowser = std::function<int(std::string& path)>;

    // A file that holds more than this, after decompression, is refused as broken.
    static constexpr std::size_t kMaxFileBytes = std::size_t{256} << 20;
    // The longest text of one address value (a P element, blanks included) that a file may hold:
    // no address or selector comes near it. A longer one refuses the file.
    static constexpr std::size_t kMaxValueBytes = 4096;
    // Elements count in this namespace, or in none (files that declare no namespace at all).
    static constexpr std::string_view kSclNamespace = "http://www.iec.ch/61850/2003/SCL";
    // The manufacturers whose IEDs can be this relay.
    static constexpr std::u16string_view kManufacturers[] = {u"Korvalis Electric", u"ZOLT Ltd."};
    static constexpr std::string_view kNoCompatibleDevices = "There are no compatible devices in the configuration!";

    // The subscription rows, the GoID item names and the MAC filters of the device.
    static constexpr std::string_view kNiRowsItem = "GOOSE_SUB_IU_COL";
    static constexpr std::string_view kAniRowsItem = "GOOSE_ASUB_IU_COL";
    static constexpr std::string_view kGoIdVItem = "GOOSE_GCB1_GOIDV";
    static constexpr std::string_view kMacColumnItem = "GOOSE_SUB_MAC_COL";
    // Dynamic datasets the relay holds beside its fixed ones.
    static constexpr int kMaxDynamicDataSets = 11;
    static constexpr std::string_view kMultipleMacs =
        "There are multiple MAC addresses in NI configuration!\nZolt device supports only one MAC address for "
        "subscriber.\nSkipping network inputs configuration.";
    static constexpr std::string_view kTooManyMacs =
        "There are too many MAC addresses in NI configuration!\nZolt device supports only %d MAC addresses for "
        "subscriber.\nSkipping network inputs configuration.";
    // Operation codes of the progress window.
    static constexpr int kOperationDataSets = 35;
    static constexpr int kOperationExtRefs = 34;

    // The device model of the active document (none: nothing to configure).
    CSclConfigurator();
    explicit CSclConfigurator(CDevice* device);
    CSclConfigurator(const CSclConfigurator&) = delete;
    CSclConfigurator& operator=(const CSclConfigurator&) = delete;

    // Reads an SCL file, plain or gzip-compressed, into a fresh tree: 0 when the whole file was
    // read. A file that cannot be read, is not well-formed, nests too deeply, uses an entity
    // other than the predefined ones, exceeds kMaxFileBytes or holds a value past kMaxValueBytes
    // gives -1 and leaves the tree empty, so that nothing of a broken file is applied. No DTD,
    // external entity or network address is ever loaded. Elements are known by their local name
    // in the SCL namespace (with any prefix, or in no namespace).
    int ParseFile(const std::string& path);

    // The IED that is this relay, chosen by `choose` (the "Select IED" dialog, CSelectIedDlg::Choose,
    // which the command passes in: this code knows no widgets) from those of our manufacturers;
    // none when the user cancels, the file has none or the file could not be read (the user is
    // told which).
    SclIed* SelectIed(const IedChooser& choose);

    // The locked port, the progress window and its language for the device writes of Run.
    void SetPort(CComPort* port, CProgressLogDlg* progress, int language);
    // The file dialog and the IED choice of Run; without them Run is cancelled.
    void SetFileBrowser(FileBrowser browse) { m_browse = std::move(browse); }
    void SetIedChooser(IedChooser choose) { m_choose = std::move(choose); }
    // Browses for the file, parses it, selects the IED and configures the relay: true when
    // parameters were changed (the caller then writes the changed settings); `datasetsWritten`
    // is set when dynamic datasets were written (the relay must then be restarted). False when
    // the user cancels, the IED has nothing to configure, or the relay refused or stopped
    // answering a command that had to arrive.
    bool Run(bool& datasetsWritten);

    // Configures the device from the IED's first access point and LDevice: 0, or -1 when one of
    // them (or its ConnectedAP) is missing and nothing was changed, or when the relay was lost.
    int ApplyIed(SclIed& ied);

    // The item named by the two parts joined, at `element`: -1 when the value is empty, the item
    // or element is missing or the value cannot go into a device value; 0 otherwise (changed and
    // marked for writing unless it held the value already).
    int SetParamText(std::string_view first, std::string_view second, std::u16string_view value, int element = 0);
    int SetParamInt(std::string_view first, std::string_view second, int32_t number, int element = 0);
    int SetParamEnum(std::string_view first, std::string_view second, int choice, int element = 0);

    // The publishers that can feed one input, in file order.
    std::vector<SclGooseSource> ResolveExtRef(const SclExtRef& ref) const;
    // At most `columns` of the masks whose union is `target`, their indexes in `slots` from
    // slot depth-1 on; depth-first, the lowest positions first.
    static bool FindMaskCover(int depth, int columns, int start, const std::set<int>& target,
                              const std::set<int>& current, const std::vector<std::set<int>>& masks,
                              std::vector<int>& slots);
    // The gzip-compressed external-reference file of the LDevice; none when it cannot be made.
    static std::optional<std::vector<uint8_t>> BuildExtRefFile(const SclLDevice& lDevice);
    // The "s extrefiid=" commands that carry the file, 16 bytes a line.
    static std::vector<std::string> ExtRefLines(const std::vector<uint8_t>& file);

    int NiCount() const { return m_niCount; }
    int AniCount() const { return m_aniCount; }
    int MacColumns() const { return m_macColumns; }
    bool GoIdVNames() const { return m_goIdV; }

    SclIed* FindIed(std::u16string_view name) const;
    SclConnectedAp* FindConnectedAp(std::u16string_view apName, std::u16string_view iedName) const;
    static SclGse* FindGse(SclConnectedAp* connectedAp, std::u16string_view cbName, std::u16string_view ldInst);
    static SclGseControl* FindGseControl(SclLDevice* lDevice, std::u16string_view name);
    // The first report control named `name` or `name` + "01".
    static SclReportControl* FindReportControl(SclLDevice* lDevice, std::u16string_view name);
    // The IP of the first access point, over all IEDs in file order, with the clock on and a
    // ConnectedAP on that subnetwork; empty when none.
    std::u16string FindClockServerIp(std::u16string_view subNetworkName) const;

    const std::vector<std::unique_ptr<SclIed>>& Ieds() const { return m_ieds; }
    const std::vector<std::unique_ptr<SclConnectedAp>>& ConnectedAps() const { return m_connectedAps; }

    using Attributes = SclAttributeList;

    // The parser's events for the elements of the SCL namespace, by local name.
    void OnStartElement(SclName name, const Attributes& atts);
    void OnEndElement(SclName name);
    void OnCharacters(std::string_view text);
    // A reference to an entity that the file does not define for this parser (none is ever
    // loaded or declared): its text would be lost, so the file is refused.
    void OnReference(std::string_view name);

private:
    enum class ParseState : int32_t {
        TopLevel = 0,
        SubNetwork = 1,
        ConnectedAp = 2,
        ConnectedApAddress = 3,
        Gse = 4,
        GseAddress = 5,
        Ied = 6,
        AccessPoint = 7,
        LDevice = 8,
        Ln = 9,
        ReportControl = 10,
        DataSet = 11,
        GseControl = 12,
        Inputs = 13,
    };

    enum class ReadOutcome { NotRead, Read, CannotOpen, Corrupted };

    void Clear();
    void ReadDeviceLimits();

    // Configuration steps (SclConfiguratorRun.cpp).
    CParameter* FindItem(std::string_view first, std::string_view second, int element) const;
    int SetParam(std::string_view first, std::string_view second, int element,
                 const std::function<bool(CParameter&)>& holds, const std::function<bool(CParameter&)>& set);
    void SetAddressItems(const SclIed& ied, const SclConnectedAp& connectedAp);
    void SetGooseControlItems(SclConnectedAp* connectedAp, SclLDevice& lDevice);
    void SetReportControlItems(const SclIed& ied, SclLDevice& lDevice);
    void SetReportItems(std::string_view prefix, const SclReportControl& rc, bool buffered);
    std::u16string ResolveRcbDataSet(const SclIed& ied, const SclLDevice& lDevice, std::u16string_view datSet) const;
    // Relay commands (SclDataSetTransfer.cpp, SclExtRefUpload.cpp).
    void OpenProgress(int operation);
    // One command under the prompt with retries: its TransactionResult. A relay that no longer
    // answers stops the configuration: no later command is sent.
    int Send(const std::string& command);
    void WriteDynamicDataSets(SclLDevice& lDevice);
    bool WriteDataSet(int number, const SclDataSet& dataSet);
    void UploadExtRefs(const SclLDevice& lDevice);
    // Subscriptions (SclGooseInputs.cpp).
    void ApplyGooseInputs(SclLDevice& lDevice);
    void ApplyGooseInputsSingleMac(SclLDevice& lDevice, const std::vector<std::vector<SclGooseSource>>& sources);
    void ApplyGooseInputsMultiMac(SclLDevice& lDevice, const std::vector<std::vector<SclGooseSource>>& sources);
    void WriteGooseInputRow(int position, const SclGooseSource& source);
    void ClearGooseInputRow(int position);
    void DisableGooseInputs();
    void ShowMessage(const std::string& text) const;
    // A line of the progress window's error list, counted as an error.
    void ReportError(const std::string& text) const;
    // The records that elements start, each from the element's attributes.
    void StartIed(const Attributes& atts);
    void StartSubNetwork(const Attributes& atts);
    void StartConnectedAp(const Attributes& atts);
    void StartGse(const Attributes& atts);
    void StartP(const Attributes& atts);
    void StartAccessPoint(const Attributes& atts);
    void StartLDevice(const Attributes& atts);
    void StartLn(const Attributes& atts);
    void StartDataSet(const Attributes& atts);
    void AddFcda(const Attributes& atts);
    void StartGseControl(const Attributes& atts);
    void StartReportControl(const Attributes& atts);
    void ReadTrgOps(const Attributes& atts);
    void ReadOptFields(const Attributes& atts);
    void StartExtRef(const Attributes& atts);
    void EndAccessPoint();
    void StorePValue();

    ParseState m_state = ParseState::TopLevel;
    ReadOutcome m_outcome = ReadOutcome::NotRead;
    bool m_unresolvedReference = false;
    bool m_valueTooLong = false;
    _xmlParserCtxt* m_parser = nullptr;  // while ParseFile runs
    // The records being read; those of the elements inside an IED or ConnectedAP are moved into
    // it at their end.
    std::unique_ptr<SclIed> m_ied;
    std::optional<SclAccessPoint> m_accessPoint;
    std::optional<SclLDevice> m_lDevice;
    std::unique_ptr<SclConnectedAp> m_connectedAp;
    std::optional<SclGse> m_gse;
    std::optional<SclDataSet> m_dataSet;
    // The members of the dataset being read, given to it at its end in a vector of their number.
    std::vector<SclFcda> m_fcdas;
    std::optional<SclReportControl> m_reportControl;
    std::string m_pType;
    // The text of the P element being read, from all its chunks; none until one arrives.
    std::optional<std::string> m_pText;
    std::u16string m_subNetworkName;
    std::string m_lnName;  // UTF-8: most LNs hold no dataset, so it is widened only for one
    std::vector<std::unique_ptr<SclIed>> m_ieds;
    std::vector<std::unique_ptr<SclConnectedAp>> m_connectedAps;
    CSclTextPool m_texts;  // the texts of the records of the IEDs, and those the configuration sets

    CDevice* m_device = nullptr;
    CComPort* m_port = nullptr;
    CProgressLogDlg* m_progress = nullptr;
    int m_language = 0;
    bool m_datasetsWritten = false;
    bool m_stopped = false;  // the relay was lost or refused what had to arrive
    int m_niCount = 0;
    int m_aniCount = 0;
    bool m_goIdV = false;
    int m_macColumns = 1;
    FileBrowser m_browse;
    IedChooser m_choose;
};
