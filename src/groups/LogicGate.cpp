/*
 * Keeps one gate's connections and derives its drawn heights and input labels from them. A dropped
 * source goes from the page point to an input group, then through AddSource's checks to Relayout,
 * which must follow a change of kind, signals, sources or outputs. Connections are plain pointers
 * to gates and parameters owned elsewhere, so a gate has to be taken out with RemoveConnection
 * before it is destroyed.
 */
#include "groups/LogicGate.h"

#include <algorithm>

namespace {

constexpr int32_t kValueEscapeFrom = 0xFF00;
constexpr int32_t kValueEscape = 0x100;
constexpr int32_t kStoredEscapedFrom = 0x10000;

constexpr std::array<LogicKindInfo, 10> kKinds{{
    {kLogicAnd, "AND", 1, {}, false},
    {kLogicOr, "OR", 1, {}, false},
    {kLogicRs, "RS", 2, {"SET", "RESET"}, false},
    {kLogicCt, "CT", 2, {"COUNT", "RESET"}, false},
    {kLogicRsD, "RS_D", 4, {"SET", "D", "LOAD", "RESET"}, false},
    {kLogicXor, "XOR", 1, {}, false},
    {kLogicOrAnd, "OR+AND", 2, {}, false},
    {kLogicAndOr, "AND+OR", 2, {}, false},
    {kLogicInvAnd, "INVAND", 2, {}, true},
    {kLogicInvOr, "INVOR", 2, {}, true},
}};

} // namespace

const LogicKindInfo* FindLogicKind(int32_t code)
{
    const auto found = std::find_if(kKinds.begin(), kKinds.end(), [&](const LogicKindInfo& k) { return k.code == code; });
    return found == kKinds.end() ? nullptr : &*found;
}

// 0xFF0A as a value is stored as 0x1000A and read back as 0xFF0A; 0xFEFF is stored unchanged. The
// shift lifts the whole code range to 0x10000 and above, so a reader can tell a value from a code.
int32_t EncodeLogicValue(int32_t value)
{
    return value >= kValueEscapeFrom ? value + kValueEscape : value;
}

int32_t DecodeLogicValue(int32_t stored)
{
    return stored >= kStoredEscapedFrom ? stored - kValueEscape : stored;
}

void CLogicGate::SetKind(int32_t code)
{
    // The fallback keeps m_kind a listed code, which lets InputGroupCount and Relayout use the
    // lookup result without a null test.
    m_kind = FindLogicKind(code) != nullptr ? code : kLogicAnd;
}

int CLogicGate::InputGroupCount() const
{
    return FindLogicKind(m_kind)->inputGroups;
}

void CLogicGate::SetOutputs(std::vector<CParameter*> outputs)
{
    if (outputs.size() > static_cast<std::size_t>(kMaxOutputs))
        outputs.resize(kMaxOutputs);
    m_outputs = std::move(outputs);
}

void CLogicGate::SetSignals(int group, std::vector<CParameter*> rows)
{
    if (group < 0 || group >= kMaxInputGroups)
        return;
    if (rows.size() > static_cast<std::size_t>(kMaxSignals))
        rows.resize(kMaxSignals);
    Input(group).signals = std::move(rows);
}

bool CLogicGate::AddSource(int group, CLogicGate& source)
{
    if (group < 0 || group >= InputGroupCount())
        return false;
    std::vector<CLogicGate*>& sources = Input(group).sources;
    if (sources.size() >= static_cast<std::size_t>(kMaxSources) ||
        std::find(sources.begin(), sources.end(), &source) != sources.end())
        return false;
    sources.push_back(&source);
    return true;
}

bool CLogicGate::HasSource(const CLogicGate& source) const
{
    return std::any_of(m_inputs.begin(), m_inputs.end(), [&](const LogicInputGroup& g) {
        return std::find(g.sources.begin(), g.sources.end(), &source) != g.sources.end();
    });
}

int CLogicGate::InputGroupAt(int x, int y) const
{
    const platform::Rect& r = layout.rect;
    const int middle = (r.left + r.right) / 2;
    if (x < r.left - kConnectLeftMargin || x > middle || y < r.top || y >= r.bottom)
        return -1;
    // For a top of 100 and groups of two and one lines, the first ends at 100 + 28 + 40 + 20 = 188
    // and the second at 188 + 20 + 20 = 228, so y 187 is group 0 and y 188 group 1.
    int end = r.top + kFirstGroupOffset;
    for (int group = 0; group < InputGroupCount(); ++group) {
        end += kLineHeight * Input(group).lineCount + kGroupGap;
        if (y < end)
            return group;
    }
    return -1;
}

bool CLogicGate::Connect(CLogicGate& source, int x, int y)
{
    if (!AddSource(InputGroupAt(x, y), source))
        return false;
    Relayout();
    source.ClearOutputs();
    return true;
}

void CLogicGate::RemoveConnection(int group, const CLogicGate& source)
{
    for (int g = 0; g < kMaxInputGroups; ++g) {
        if (group >= 0 && g != group)
            continue;
        std::vector<CLogicGate*>& sources = Input(g).sources;
        sources.erase(std::remove(sources.begin(), sources.end(), &source), sources.end());
    }
    Relayout();
}

void CLogicGate::ClearOutputs()
{
    m_outputs.clear();
    logicOutput = 0;
    Relayout();
}

void CLogicGate::Relayout()
{
    const LogicKindInfo& kind = *FindLogicKind(m_kind);
    int lines = 0;
    for (int g = 0; g < kMaxInputGroups; ++g) {
        LogicInputGroup& group = Input(g);
        // A change to a kind with fewer groups drops the connections of the surplus ones: from
        // RS_D to AND, groups 1 to 3 are emptied.
        if (g >= kind.inputGroups) {
            group = LogicInputGroup{};
            group.lineCount = 0;
            continue;
        }
        // Until this gate has been drawn, its sources stay in the order they were added;
        // afterwards they follow the height of their output points.
        if (layout.drawn) {
            std::stable_sort(group.sources.begin(), group.sources.end(), [](const CLogicGate* a, const CLogicGate* b) {
                return a->layout.outputPoint.y < b->layout.outputPoint.y;
            });
        }
        group.lineCount = std::max<int>(1, static_cast<int>(group.signals.size() + group.sources.size()));
        group.label = std::string(kind.labels[static_cast<std::size_t>(std::min(g, 3))]);
        group.inverted = kind.secondGroupInverted && g == 1;
        lines += group.lineCount;
    }
    const int outputLines = std::max<int>(1, static_cast<int>(m_outputs.size()));
    // Groups are one line apart: two groups of two and one lines take 20 * (3 + 2 - 1) = 80.
    layout.inputsHeight = kLineHeight * (lines + kind.inputGroups - 1);
    layout.outputsHeight = kLineHeight * (outputLines - 1);
}
