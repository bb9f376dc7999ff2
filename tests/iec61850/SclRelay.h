/*
 * Builds, as JSON text, the description of a relay for the tests. RelayJson collects named items
 * in one list, each rendered by Item, and then writes that list twice: the items themselves and,
 * in the same order, their names as the single group. RelayShape sets the row counts and picks the
 * variants of some item names.
 */
#pragma once
// An IEC 61850 relay for the configuration tests: its address, GOOSE publication, report control
// and subscription items in one table group, with `niRows` NI and `aniRows` ANI subscription rows
// and `macColumns` subscriber MAC filters (1: the relay has no MAC column item).

#include <string>
#include <vector>

namespace scltest {

struct RelayShape {
    int niRows = 2;
    int aniRows = 3;
    // From 2 up, each family gets a MAC_COL item and each further filter its own address item.
    int macColumns = 1;
    // Selects the item names GOIDV and RptIdV in place of GOID and RptId.
    bool goIdV = false;
};

// Joins the texts in without escaping, so names, ranges and values must hold no quotes or
// backslashes; no values give an empty array.
inline std::string Item(const std::string& name, const std::string& range, const std::vector<std::string>& values)
{
    std::string json = "{\"name\": \"" + name + "\", \"access\": \"R OpW\", \"range\": \"" + range + "\", \"values\": [";
    for (size_t i = 0; i < values.size(); ++i)
        json += (i == 0 ? "\"" : ", \"") + values[i] + "\"";
    return json + "]}";
}

inline std::string RelayJson(const RelayShape& shape)
{
    std::vector<std::pair<std::string, std::string>> items;  // name, JSON
    const auto add = [&](const std::string& name, const std::string& range, const std::vector<std::string>& values) {
        items.emplace_back(name, Item(name, range, values));
    };
    const auto text = [&](const std::string& name, const std::string& value) { add(name, "STRING", {value}); };
    // Repeats the value once for each element: a column with 3 rows gets three entries. The count
    // must not be negative, as the cast would make it huge.
    const auto choice = [&](const std::string& name, int elements, const std::string& value) {
        add(name, "ENUM No Yes", std::vector<std::string>(static_cast<size_t>(elements), value));
    };
    for (const char* name : {"I61850_AP_ID", "I61850_AE_Qualifier", "I61850_P_Selector", "I61850_S_Selector",
                             "I61850_T_Selector", "Ip", "NMask", "GW", "NTPS"})
        text(name, "0");
    text("I61850_IEDName", "ZOLT");
    for (const char* gcb : {"GOOSE_GCB1_", "GOOSE_GCB2_"}) {
        for (const char* field : {"AddrMAC", "AddrVID", "AddrPrio", "AppID"})
            text(std::string(gcb) + field, "-");
        text(std::string(gcb) + (shape.goIdV ? "GOIDV" : "GOID"), "-");
        add(std::string(gcb) + "ConfRev", "RANGE 0 1000000", {"1"});
    }
    for (const char* rcb : {"S61850_URCB1_", "S61850_URCB2_", "S61850_BRCB1_", "S61850_BRCB2_"}) {
        const std::string p = rcb;
        text(p + "Dataset", "DS1");
        text(p + (shape.goIdV ? "RptIdV" : "RptId"), "-");
        add(p + "IntgPd", "RANGE 0 3600000", {"1"});
        add(p + "BufTm", "RANGE 0 60000", {"1"});
        for (const char* field : {"TrgOp_DC", "TrgOp_QC", "TrgOp_DU", "TrgOp_INT", "TrgOp_GI", "OptFlds_SN",
                                  "OptFlds_TS", "OptFlds_RFI", "OptFlds_DS", "OptFlds_DR", "OptFlds_CR"})
            choice(p + field, 1, "No");
        // Only the names with BRCB match; URCB1 and URCB2 go without these two items.
        if (p.find("BRCB") != std::string::npos) {
            choice(p + "OptFlds_BO", 1, "Yes");
            choice(p + "OptFlds_EID", 1, "No");
        }
    }
    // With two filters this becomes ENUM MAC1 MAC2.
    std::string macChoices = "ENUM";
    for (int c = 1; c <= shape.macColumns; ++c)
        macChoices += " MAC" + std::to_string(c);
    for (const auto& [family, rows] : {std::pair{std::string("GOOSE_SUB_"), shape.niRows},
                                       std::pair{std::string("GOOSE_ASUB_"), shape.aniRows}}) {
        const auto n = static_cast<size_t>(rows);
        add(family + "APPID_COL", "HEX 4", std::vector<std::string>(n, "FFFF"));
        add(family + "CREV_COL", "RANGE 0 1000000", std::vector<std::string>(n, "9"));
        add(family + "IDX_COL", "RANGE 0 1000", std::vector<std::string>(n, "9"));
        // Only the NI family has a bit index; the ANI family does not.
        if (family == "GOOSE_SUB_")
            add(family + "BITIDX_COL", "RANGE 0 31", std::vector<std::string>(n, "9"));
        choice(family + "GOIDCHK_COL", rows, "Yes");
        choice(family + "GCBREFCHK_COL", rows, "Yes");
        choice(family + "IU_COL", rows, "Yes");
        if (shape.macColumns > 1)
            add(family + "MAC_COL", macChoices, std::vector<std::string>(n, "MAC1"));
    }
    text("GOOSE_SUB_AddrMAC", "-");
    // Starts at 2, as the first filter's item above carries no number.
    for (int c = 2; c <= shape.macColumns; ++c)
        text("GOOSE_SUB_AddrMAC" + std::to_string(c), "-");
    add("GOOSE_SUB_Enable", "ENUM Off On", {"Off"});

    std::string json = R"({"identity": ["ZOLT 615 Bay relay", "V2.0"], "prompt": "plain", "items": [)";
    std::string names;
    for (size_t i = 0; i < items.size(); ++i) {
        json += (i == 0 ? "" : ",\n") + items[i].second;
        names += (i == 0 ? "\"" : ", \"") + items[i].first + "\"";
    }
    // Closes the item array and opens the one group, which names the same items in the same order.
    json += R"(], "groups": [{"name": "Iec61850", "title": "IEC 61850", "type": 0, "items": [)" + names + "]}]}";
    return json;
}

} // namespace scltest
