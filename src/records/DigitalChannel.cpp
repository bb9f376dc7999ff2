/*
 * Turns one status line of a COMTRADE configuration file into a channel's name, phase, circuit and
 * normal state, and writes those back as a line of five fields. Parsing splits at commas, evens
 * out the layouts that have a field too many or too few, and then stores field by field. Optional
 * fields that are absent keep what the channel held, so a reset channel gives the defaults.
 */
#include "records/DigitalChannel.h"

#include "records/ChannelFields.h"
#include "records/ComtradeFieldCode.h"
#include "records/RecordErrors.h"

#include <vector>

void CDigitalChannel::Reset()
{
    CRecordChannel::Reset();
    kind = kChannelDigital;
    normalState = 0;
    bitIndex = 0;
}

bool CDigitalChannel::ParseConfigLine(std::string_view line, int revision)
{
    enum { kIndex, kName, kPhase, kCircuit, kNormal, kCount };
    std::vector<std::string_view> f = SplitCommaFields(line);
    std::string id(f.size() > kName ? f[kName] : std::string_view());
    // A relay's name with a comma in it: "DR:x, y" arrives as two fields.
    if (id.starts_with("DR:") && f.size() > kPhase && f[kPhase].size() <= 2 && f[kPhase].starts_with(' ')) {
        // The comma itself is dropped, giving "DR:x y". The merge has to precede the three-field
        // test below, which counts what is left.
        id += f[kPhase];
        f.erase(f.begin() + kPhase);
    }
    // A 1991 status line has three fields: index, id and normal state.
    if (revision == 1991 && f.size() == 3)
        f.insert(f.begin() + kPhase, 2, std::string_view());
    if (f.size() > kCount || !ReadTextField(id, kMaxName, name)) {
        ShowRecordFileWarning("Digital channel read error!");
        return false;
    }
    const auto has = [&](std::size_t i) { return i < f.size(); };
    uint64_t index = 0;
    // The file counts from 1 and the record from 0, so "7" is stored as 6 and WriteConfigLine adds
    // the 1 again. An unreadable index, or one outside the range, leaves the number as it was.
    if (ReadUnsignedField(f[kIndex], index) && index >= 1 && index <= 600)
        number = static_cast<int>(index) - 1;
    if ((has(kPhase) && !ReadTextField(f[kPhase], kMaxPhaseId, phaseId))
        || (has(kCircuit) && !ReadTextField(f[kCircuit], kMaxCircuit, circuit))) {
        ShowRecordFileWarning("Digital channel read error!");
        return false;
    }
    int64_t state = 0;
    if (has(kNormal) && ReadLongField(f[kNormal], state))
        normalState = state != 0 ? 1 : 0;
    return true;
}

bool CDigitalChannel::WriteConfigLine(std::string& out) const
{
    out += std::to_string(number + 1) + ",";
    AppendTextField(out, name);
    out += ',';
    AppendTextField(out, phaseId);
    out += ',';
    AppendTextField(out, circuit);
    out += "," + std::to_string(normalState) + "\r\n";
    return true;
}
