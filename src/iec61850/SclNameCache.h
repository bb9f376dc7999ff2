#pragma once
// The element and attribute names that the SCL import reads, known by code. libxml2 hands every
// name over from its dictionary, one copy of each text for the whole parse, so that the code of a
// name is found by its address after its text was compared once.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// Elements first, then attributes, each spelled as the schema does.
enum class SclName : uint8_t {
    Other,  // a name the import does not read
    IED, SubNetwork, ConnectedAP, Address, GSE, P, AccessPoint, LDevice, LN0, LN, DataSet, ReportControl,
    Inputs, FCDA, TrgOps, OptFields, ExtRef, GSEControl,
    name, manufacturer, type, apName, iedName, ldInst, cbName, clock, inst, prefix, lnClass, lnInst, fc, doName,
    daName, desc, intAddr, appID, confRev, datSet, rptID, intgPd, bufTime, buffered, indexed, dchg, qchg, dupd,
    period, gi, includeAll, seqNum, timeStamp, dataSet, reasonCode, dataRef, entryID, configRef, bufOvfl,
};

// The codes of the names of one parse. A name's address stands for its text only while the
// parser that handed it over lives: one cache a parse.
class CSclNameCache {
public:
    // Open addressing on the address, filled to at most half; the names of a file beyond that
    // (no SCL file has so many) are compared in full each time.
    SclName Of(const unsigned char* text)
    {
        if (text == nullptr)
            return SclName::Other;
        const auto address = static_cast<uint64_t>(reinterpret_cast<std::uintptr_t>(text));
        for (std::size_t i = (address * 0x9E3779B97F4A7C15u) >> (64 - kSlotBits);; i = (i + 1) % kSlots) {
            const Slot& slot = m_slots[i];
            if (slot.text == text)
                return slot.name;
            if (slot.text == nullptr)
                return Add(i, text);
        }
    }
    // The code of a text, compared in full.
    static SclName Lookup(std::string_view text);

private:
    // The code of a name not met before, kept in the empty slot `index` while there is room.
    SclName Add(std::size_t index, const unsigned char* text);

    static constexpr int kSlotBits = 10;
    static constexpr std::size_t kSlots = std::size_t{1} << kSlotBits;
    struct Slot {
        const unsigned char* text = nullptr;
        SclName name = SclName::Other;
    };
    std::array<Slot, kSlots> m_slots{};
    std::size_t m_used = 0;
};
