#pragma once
// The records of the relay's IEC 61850 model that the SCL writer merges into a template: logical
// nodes, dataset members, datasets, control blocks, the access point's address and the GOOSE
// subscription rows. Texts are UTF-8.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Name and value pairs of an element, in source order.
using IcdAttributePairs = std::vector<std::pair<std::string, std::string>>;

// The value of the first attribute of that name; empty when there is none.
std::string_view AttrValue(const IcdAttributePairs& atts, std::string_view name);

struct IcdLogicalNode {
    static constexpr uint8_t kInUse = 0x80;
    std::string lnName;
    std::string description;
    uint8_t flags = 0;  // kInUse; bits 0 to 2: the node's data belong to report dataset 1 to 3
};

// An FCDA of the template (named by its LN) or a published GOOSE value (named "FCDA").
struct IcdElementEntry {
    std::string name;
    IcdAttributePairs attributes;

    bool operator==(const IcdElementEntry&) const = default;
};

// A DataSet element of the template as the header of a generated dataset.
struct IcdDataSetHeader {
    std::string elementName;
    IcdAttributePairs attributes;

    // The value of its name attribute.
    std::string Name() const;
};

struct IcdReportDataSet {
    IcdDataSetHeader header;
    std::vector<const IcdElementEntry*> members;  // the candidates, owned by the model
};

struct IcdDynamicDataSet {
    std::string dataSetName;
    std::string lnName;
    // "LN.DO[.DA] FC" each
    std::vector<std::string> members;
};

struct IcdGooseControl {
    enum Flags : uint32_t { kAddQuality = 1, kAddTime = 2 };
    std::string vlanId = "0";
    std::string vlanPriority = "4";
    std::string appId = "1";
    std::string goId = "ZOLT";
    std::string confRev = "1";
    std::string macAddress = "00-00-00-00-00-00";
    uint32_t flags = 0;
    IcdDataSetHeader header;
    // Kept after the dataset is written: the GSEControl names it only when there are members.
    int32_t memberCount = 0;
    std::vector<IcdElementEntry> members;
};

struct IcdApAddress {
    std::string osiApTitle = "1,1,1,999,1";
    std::string osiAeQualifier = "12";
    std::string osiPsel = "00000001";
    std::string osiSsel = "0001";
    std::string osiTsel = "0000";
    std::string ip = "127.0.0.1";
    std::string ipGateway = "127.0.0.1";
    std::string ipSubnet = "255.255.255.0";
};

struct IcdReportControl {
    // TrgOps bits (IEC 61850-7-2)
    enum TrgOps : uint32_t { kDataChange = 2, kQualityChange = 4, kDataUpdate = 8, kIntegrity = 16 };
    // OptFields bits
    enum OptFields : uint32_t {
        kSeqNum = 2,
        kTimeStamp = 4,
        kReasonCode = 8,
        kDataSet = 16,
        kDataRef = 32,
        kBufOvfl = 64,
        kEntryId = 128,
        kConfigRef = 256,
        kSegmentation = 512,
    };
    std::string intgPd = "0";
    std::string bufTm = "0";
    std::string dataSetRef;
    std::string rptId;
    std::string confRev = "0";
    uint32_t trgOps = 0;
    uint32_t optFields = 0;
};

struct IcdGooseInput {
    // The publisher's data reference, from the relay's external-reference file only.
    std::string iedName;
    std::string ldInst;
    std::string prefix;
    std::string lnClass;
    std::string lnInst;
    std::string doName;
    std::string daName;
    std::string spare;
    std::string sourceIdentity;  // ":" MAC ":" APPID ":" confRev ":" dataset index [...]
    std::string description;     // "Bit" and a bit index
    bool inUse = false;

    // iedName, ldInst, lnClass, lnInst and doName are all given.
    bool HasPublisher() const;
    // Any of them is given.
    bool HasAnyPublisher() const;
};
