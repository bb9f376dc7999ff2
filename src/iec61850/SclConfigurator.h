#pragma once
// The object of the command that configures the relay from an SCD, CID or IID file: a SAX parse
// of the file keeps what the configuration needs (the subnetworks' connected access points with
// their addresses, and per IED its access points, logical devices, datasets, report and GSE
// control blocks and input references), and the user picks the IED that is this relay. Lives on
// the stack of one command, on the user-interface thread.

#include "iec61850/SclConnectedAp.h"
#include "iec61850/SclIed.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct _xmlParserCtxt;

class CComPort;
class CProgressLogDlg;

class CSclConfigurator {
public:
    // Offers the IED names to the user: the name chosen, or nothing for Cancel.
    using IedChooser = std::function<std::optional<std::u16string>(const std::vector<std::u16string>& names)>;

    // A file that holds more than this, after decompression, is refused as broken.
    static constexpr std::size_t kMaxFileBytes = std::size_t{256} << 20;
    // The longest text of one address value (a P element, blanks included) that a file may hold:
    // no address or selector comes near it. A longer one refuses the file.
    static constexpr std::size_t kMaxValueBytes = 4096;
    // Elements count in this namespace, or in none (files that declare no namespace at all).
    static constexpr std::string_view kSclNamespace = "http://www.iec.ch/61850/2003/SCL";
    // Catalog messages of a file that could not be read.
    static constexpr int kFileCorruptedMessage = 34;
    static constexpr int kCannotOpenFileMessage = 35;

    // The manufacturers whose IEDs can be this relay.
    static constexpr std::u16string_view kManufacturers[] = {u"Korvalis Electric", u"ZOLT Ltd."};
    static constexpr std::string_view kNoCompatibleDevices = "There are no compatible devices in the configuration!";

    CSclConfigurator() = default;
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
    // Browses for the file, parses it, selects the IED and configures the relay: true when
    // parameters were changed (the caller then writes the changed settings); `datasetsWritten`
    // is set when dynamic datasets were written (the relay must then be restarted).
    bool Run(bool& datasetsWritten);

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

    // An attribute without a namespace prefix, as the parser hands it over.
    struct Attribute {
        std::string_view name;
        std::string_view value;
    };
    using Attributes = std::vector<Attribute>;

    // The parser's events for the elements of the SCL namespace, by local name.
    void OnStartElement(std::string_view name, const Attributes& atts);
    void OnEndElement(std::string_view name);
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
    std::unique_ptr<SclIed> m_ied;
    std::unique_ptr<SclAccessPoint> m_accessPoint;
    std::unique_ptr<SclLDevice> m_lDevice;
    std::unique_ptr<SclConnectedAp> m_connectedAp;
    std::unique_ptr<SclGse> m_gse;
    std::unique_ptr<SclDataSet> m_dataSet;
    std::unique_ptr<SclReportControl> m_reportControl;
    std::string m_pType;
    // The text of the P element being read, from all its chunks; none until one arrives.
    std::optional<std::string> m_pText;
    std::u16string m_subNetworkName;
    std::u16string m_lnName;
    std::vector<std::unique_ptr<SclIed>> m_ieds;
    std::vector<std::unique_ptr<SclConnectedAp>> m_connectedAps;
};
