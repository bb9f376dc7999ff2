#pragma once
// The relay's IEC 61850 model, gathered from the settings document's device model for the length
// of one command (Create ICD File, Get ICD File, Get CID/IID File). It also holds the files that
// the ICD transfer fetches from the relay. Lives on the stack of the command, on the
// user-interface thread.

#include "iec61850/IcdRecords.h"
#include "iec61850/SclOptionFlags.h"
#include "iec61850/SclOptions.h"

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CComPort;
class CDevice;
class CParameter;
class CProgressLogDlg;
class IFileChooser;
struct _xmlTextWriter;

class CSclModel {
public:
    // Answers the "SCL Generation Options" dialog on `flags` (the boxes as it opens): true for OK.
    using OptionsChooser = std::function<bool(CSclOptionFlags& flags)>;

    static constexpr int kReportDataSets = 3;
    static constexpr int kDynamicDataSets = 11;
    static constexpr int kGooseControls = 2;
    static constexpr int kReportControls = 16;  // BRCB1 to BRCB8, then URCB1 to URCB8
    static constexpr std::string_view kManufacturer = "Korvalis Electric";
    static constexpr std::string_view kLdInst = "Relay";
    static constexpr std::string_view kToolId = "ZOLTCFG 2.2.213";
    static constexpr std::string_view kTemplateNotSupported =
        "Creating ICD for this firmware version is not supported!";
    // Reads everything at once from `device` (none: every item falls back to its default).
    explicit CSclModel(const CDevice* device);
    ~CSclModel();
    CSclModel(const CSclModel&) = delete;
    CSclModel& operator=(const CSclModel&) = delete;

    // Sets the IID mode and runs the "SCL Generation Options" dialog: false when the user cancels.
    bool RunOptionsDialog(bool iidMode);

    // Reads the relay's master ICD file and, in IID mode, its external references, over the
    // locked port: true when everything was received and checked.
    bool ReadIcdFromDevice(CComPort& port, CProgressLogDlg* progress);
    // Decodes one hexadecimal data line into `buffer` from `received` on, up to `size` bytes:
    // false at a character that is not a hexadecimal digit.
    static bool DecodeHexLine(std::string_view line, uint8_t* buffer, size_t& received, size_t size);

    // Asks for the target file (.icd, or .cid/.iid in IID mode) and writes it from what was read.
    bool SaveFromDevice();
    // Create ICD File without a relay: the template of the program folder, the save dialog and
    // the transformation.
    bool CreateIcdFromTemplate();

    bool IidMode() const { return m_iidMode; }
    const std::vector<uint8_t>& MasterFile() const { return m_masterFile; }
    const std::vector<uint8_t>& ExtRefFile() const { return m_extRefFile; }

    // What a transfer received, as ReadIcdFromDevice keeps it (a second transfer replaces the first).
    void SetReceivedFiles(std::vector<uint8_t> master, std::vector<uint8_t> extRefs)
    {
        m_masterFile = std::move(master);
        m_extRefFile = std::move(extRefs);
    }

    // --- What the commands are handed -----------------------------------------------------------
    // The options dialog (none: every run answers Cancel).
    void SetOptionsChooser(OptionsChooser chooser) { m_chooseOptions = std::move(chooser); }
    // The file dialogs (none: every dialog is cancelled). The caller keeps it alive.
    void SetFileChooser(IFileChooser* chooser) { m_fileChooser = chooser; }

    // --- The model --------------------------------------------------------------------------------
    uint32_t Options() const { return m_options; }
    void SetOptions(uint32_t options) { m_options = options; }
    int32_t Edition() const { return m_edition; }
    bool RcbsMode() const { return m_rcbsMode; }
    bool SdoInDataSets() const { return m_sdoInDataSets; }
    bool Owner() const { return m_owner; }
    bool ResvTms() const { return m_resvTms; }
    bool GoIdVNames() const { return m_goIdVNames; }
    int32_t ArraySize() const { return m_arraySize; }
    int32_t ControlModel() const { return m_controlModel; }
    int32_t CounterType() const { return m_counterType; }
    int32_t SboType() const { return m_sboType; }
    int32_t GooseMaxTime() const { return m_gooseMaxTime; }
    int32_t DataSetsInUse() const { return m_dataSetsInUse; }
    const std::string& IedName() const { return m_iedName; }
    const std::string& AccessPointName() const { return m_apName; }
    const std::string& Manufacturer() const { return m_manufacturer; }
    const std::string& DeviceType() const { return m_deviceType; }
    const IcdApAddress& ApAddress() const { return m_apAddress; }
    const std::vector<IcdLogicalNode>& LogicalNodes() const { return m_lnTable; }
    const std::array<IcdGooseControl, kGooseControls>& GooseControls() const { return m_gooseControls; }
    const std::array<IcdReportControl, kReportControls>& ReportControls() const { return m_reportControls; }
    const std::array<IcdDynamicDataSet, kDynamicDataSets>& DynamicDataSets() const { return m_dynamicDataSets; }
    const std::vector<IcdGooseInput>& NiRows() const { return m_niRows; }
    const std::vector<IcdGooseInput>& AniRows() const { return m_aniRows; }

    // --- Queries of the writer --------------------------------------------------------------------
    // Any name with "LPHD", else the in-use bit of the first row of that name.
    bool IsLnEnabled(std::string_view lnName) const;
    // The description of the row of that name; `out` is left alone when there is none.
    bool GetLnDescription(std::string_view lnName, std::string& out) const;
    bool IsLnTypeUsed(std::string_view id) const;
    void AddReportFcda(int r, const IcdElementEntry* entry);
    bool HasGooseInputs() const;
    const std::string& GetSwRev() const { return m_swRev; }

    // --- Text routines ----------------------------------------------------------------------------
    // "LLN0" alone, else prefix, four-letter class and trailing digits ("ZoltLPHD1": Zolt, LPHD, 1).
    static void SplitLnName(std::string_view name, std::string& prefix, std::string& lnClass, std::string& lnInst);
    static bool IsSubDataObject(std::string_view text);
    // A data attribute that begins with a sub-data-object name ("phsA.cVal") gives that name to
    // the data object ("A.phsA", "cVal").
    static void MoveSubDataObject(std::string& doName, std::string& daName);

    // --- The writer -------------------------------------------------------------------------------
    // Copies `input` (plain or gzip) into `output` with the model merged in. -1 when the output
    // cannot be written, else the parser's result (0 for a well-formed source). The output is
    // replaced only when the whole source was copied: a broken source leaves an existing file
    // as it was and no new one.
    int TransformFile(const QString& input, const QString& output);
    // The same from bytes in memory, through a temporary file.
    int TransformScl(const std::vector<uint8_t>& source, const QString& output);
    // Puts the publisher references of an external-reference file into the subscription rows:
    // the parser's result, 0 when there is nothing to import.
    int ImportExtRefs(const std::vector<uint8_t>& file);
    // The template of Create ICD File for this device; none without "PrgVersion" or for a version
    // that cannot name a file.
    std::optional<QString> TemplatePath() const;

    // Arms the next DAI of that name to get `value` as its text; an empty name disarms.
    void SetDaiValue(std::string_view name, std::string_view value);

    // The events of a writer pass, from the parser's callbacks. Attributes as pairs in source order.
    void OnWriterStartDocument();
    void OnWriterEndDocument();
    void OnWriterStartElement(std::string_view name, const IcdAttributePairs& atts);
    void OnWriterEndElement(std::string_view name);
    void OnWriterCharacters(std::string_view text);
    void OnWriterComment(std::string_view text);
    void OnWriterProcessingInstruction(std::string_view target, std::string_view data);
    // An element of the external-reference pass.
    void OnExtRefElement(std::string_view name, const IcdAttributePairs& atts);

private:
    bool m_iidMode = false;
    std::vector<uint8_t> m_masterFile;  // the master ICD file as the relay sent it
    std::vector<uint8_t> m_extRefFile;  // its external references (IID mode)

    // Loading (SclModelLoad.cpp)
    CParameter* Item(std::string_view name) const;
    std::string ValueOf(std::string_view name, std::string_view fallback) const;
    int32_t ChoiceOf(std::string_view name, int32_t fallback) const;
    bool IsOn(std::string_view name, bool fallback) const;
    void LoadLogicalNodes();
    void LoadLnFlags(std::string_view format, uint8_t bits);
    void LoadIedHeader();
    void LoadGooseControls();
    void LoadGooseMembers(int n, IcdGooseControl& control);
    void LoadReportControls();
    void LoadGooseInputs(bool analogue);
    void LoadDynamicDataSets();

    // Writing (SclWriter.cpp, SclWriterSections.cpp)
    bool Skipping() const { return m_skipDepth >= 0; }
    void StartSkip();
    void StartElement(std::string_view name);
    void WriteAttribute(std::string_view name, std::string_view value);
    void WriteAttributes(const IcdAttributePairs& atts);
    void EndElement();
    void WriteRaw(std::string_view text);
    void WriteString(std::string_view text);
    void CopyElement(std::string_view name, const IcdAttributePairs& atts);
    void StartLn(std::string_view name, const IcdAttributePairs& atts);
    void StartScl(std::string_view name, const IcdAttributePairs& atts);
    void StartDa(std::string_view name, const IcdAttributePairs& atts);
    void StartConfDataSet(std::string_view name, const IcdAttributePairs& atts);
    void StartDo(std::string_view name, const IcdAttributePairs& atts);
    void RecordLnType(std::string_view type);
    bool InLn0() const { return m_ln0Depth >= 0 && m_depth == m_ln0Depth + 1; }
    // The ids of the source's DOTypes, from a pass of their own before the copy.
    void CollectDoTypes(const QString& input);
    std::string ControlModelText() const;
    std::string GetMultiplierCode(std::string_view itemName) const;

    void StoreDataSetHeader(std::string_view elementName, const IcdAttributePairs& atts);
    void CollectFcda(std::string_view lnName, const IcdAttributePairs& atts);
    void WriteDataSets();
    void AddLnToReportDataSet(int r, std::string_view lnName);
    void WriteReportControl(std::string_view elementName, const IcdAttributePairs& atts);
    void WriteGseControl(std::string_view elementName, const IcdAttributePairs& atts);
    void WriteConnectedApContent();
    void WriteInputs();
    void WriteInputRows(std::vector<IcdGooseInput>& rows, std::string_view prefix, bool withDesc);
    void WriteLnDataSets(std::string_view lnName);
    void WriteMembers(const IcdDataSetHeader& header, const std::vector<const IcdElementEntry*>& members);

    // Files (SclModelFiles.cpp)
    std::optional<QString> ChooseTarget(bool iid) const;
    int WriteAndReport(const std::function<int()>& transform);

    const CDevice* m_device = nullptr;
    _xmlTextWriter* m_writer = nullptr;  // while a file is written
    uint32_t m_options = 0;
    // Depth of the element whose content is being dropped; -1 while copying.
    int m_skipDepth = -1;
    int m_depth = 0;
    // Per source element being copied: whether its start went to the output.
    std::vector<bool> m_openStack;
    // Depth of the LN0 being copied (-1 outside one), and the datasets written into the LN or LN0
    // being copied: a control block can name only those.
    int m_ln0Depth = -1;
    std::vector<std::string> m_lnDataSets;
    std::vector<std::string> m_doTypeIds;
    // The output names no SCL version: the 2003 schema applies, which lacks some attributes.
    bool m_schema2003 = true;
    bool m_daiOverridePending = false;
    bool m_controlModelPending = false;
    bool m_dataSetsWritten = false;
    bool m_rcbsMode = false;
    bool m_sdoInDataSets = true;
    bool m_owner = false;
    bool m_resvTms = false;
    bool m_goIdVNames = false;
    int32_t m_arraySize = 16;
    int32_t m_edition = kSclEdition1;
    std::string m_daiOverrideValue;
    std::string m_iedName = "TEMPLATE";
    std::string m_apName = "S1";
    std::string m_manufacturer{kManufacturer};
    std::string m_deviceType = "ZOLT 7xx";
    std::string m_swRev = "1.0";
    std::string m_daiOverrideName;
    std::array<IcdReportDataSet, kReportDataSets> m_reportDataSets;
    std::array<IcdDynamicDataSet, kDynamicDataSets> m_dynamicDataSets;
    std::array<IcdGooseControl, kGooseControls> m_gooseControls;
    IcdApAddress m_apAddress;
    std::array<IcdReportControl, kReportControls> m_reportControls;
    std::vector<IcdLogicalNode> m_lnTable;
    std::vector<std::unique_ptr<IcdElementEntry>> m_fcdaCandidates;
    std::vector<std::string> m_usedLnTypes;
    std::vector<IcdGooseInput> m_niRows;
    std::vector<IcdGooseInput> m_aniRows;
    int32_t m_controlModel = 0;
    int32_t m_counterType = 2;
    int32_t m_sboType = 1;
    int32_t m_gooseMaxTime = 20000;
    int32_t m_dataSetsInUse = 0;

    OptionsChooser m_chooseOptions;
    IFileChooser* m_fileChooser = nullptr;
};

// Splits `text` at every `separator` into `parts`: their number, 0 (no parts) without a separator.
int SplitString(std::string_view text, std::string_view separator, std::vector<std::string>& parts);
