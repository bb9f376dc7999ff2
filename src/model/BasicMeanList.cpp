/*
 * Polls the relay for its measurement list, parses the reply into a table and draws that table.
 * Poll does nothing until Read has stored a 1; then it fetches the reply under the port lock,
 * reads the nominal values while they still stand at 1.0, and hands the text to TakeReply after
 * letting the port go. TakeReply fixes the drawing order once per reply, so Draw only walks it.
 * m_mutex guards the table and nominals, m_drawMutex what Draw remembers between calls; the two
 * are taken one after the other, not nested.
 */
#include "model/BasicMeanList.h"

#include "comm/ComPort.h"
#include "common/LineTools.h"
#include "model/MeasurementBar.h"
#include "model/PageNumbers.h"
#include "model/PagePrimitives.h"
#include "model/PageText.h"
#include "platform/CanvasSelection.h"
#include "platform/SingleLock.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using platform::CCanvas;
using platform::Colour;
using platform::Rect;

namespace {

constexpr const char* kListItem = "BasicMeanList";
constexpr std::size_t kNominalSize = 16;
enum Column : std::size_t { kName = 0, kValue = 1, kUnit = 2, kAngle = 3 };
constexpr std::size_t kColumns = 4;
// Units in the order their rows are drawn; rows of other units are not drawn.
constexpr std::string_view kUnitOrder[] = {"Hz", "V", "A", "%", "k"};

constexpr Colour kNameColour{90, 0, 0};
constexpr Colour kValueColour{0, 0, 100};
constexpr Colour kAngleColour{0, 80, 0};
constexpr int kRowWidth = 180;

// The row's columns: each ends at the separator, which the next column follows; a first
// character of the separator without the rest of it ends the row.
CBasicMeanList::Row CutRow(std::string_view line, std::string_view separator)
{
    CBasicMeanList::Row row;
    for (std::size_t c = 0; c < kColumns; ++c) {
        // With the separator "##", "f##50.0##Hz" gives three columns, while "a#b##c" stops at the
        // lone '#' and gives only "a". With an empty separator the whole line up to '\r' becomes
        // the name, and such a row is not drawn for want of a value and a unit.
        const std::size_t end = separator.empty() ? line.find('\r') : line.find_first_of(std::string{separator[0], '\r'});
        row.columns[c] = std::string(line.substr(0, end));
        // The npos test comes first because line[end] may not be read without a match. Columns
        // after the break stay unset, which DrawOrder and DrawRow tell apart from empty ones.
        if (end == std::string_view::npos || line[end] == '\r' || !line.substr(end).starts_with(separator))
            break;
        line.remove_prefix(end + separator.size());
    }
    return row;
}

// Collects row indexes unit by unit, keeping the reply's order within a unit. Units match by
// prefix, so "%In" falls under "%" and "kW" under "k"; the prefixes begin with different
// characters, so a row is listed at most once.
std::vector<int> DrawOrder(const std::vector<CBasicMeanList::Row>& rows)
{
    std::vector<int> order;
    for (const std::string_view unit : kUnitOrder) {
        for (std::size_t n = 0; n < rows.size(); ++n) {
            const auto& c = rows[n].columns;
            if (c[kName] && c[kValue] && c[kUnit] && c[kUnit]->starts_with(unit))
                order.push_back(static_cast<int>(n));
        }
    }
    return order;
}

bool IsZeroText(std::string_view value)
{
    return value == "0" || value == "0.0" || value == "0.00" || value == "0.000";
}

// Takes the number at the start of the text and ignores what follows it; text that begins with no
// number counts as 0.
float ReadFloat(const std::string& text)
{
    float value = 0;
    return std::sscanf(text.c_str(), "%f", &value) == 1 ? value : 0.0f;
}

// Truncated as the bars take their numbers, within the range of an int.
int Whole(double value)
{
    // A NaN would pass through std::clamp unchanged, and converting it to int is undefined.
    if (std::isnan(value))
        return 0;
    return static_cast<int>(std::clamp(value, -2147483648.0, 2147483647.0));
}

} // namespace

int CBasicMeanList::Read(CComPort& port, CProgressLogDlg* progress)
{
    std::string reply;
    const int result = port.GetItem(kListItem, reply, kReplySize, progress) != 0 ? 1 : 0;
    m_readResult.store(result);
    return result;
}

int CBasicMeanList::Poll(CComPort& port)
{
    if (m_readResult.load() != 1)
        return 0;
    std::string reply;
    {
        platform::CSingleLock lock(&port.PortLock());
        // A zero wait keeps the worker from stalling behind another user of the port. Busy is
        // reported as 1, like success, and the table drawn stays.
        if (!lock.Lock(0))
            return 1;
        if (port.GetItem(kListItem, reply, kReplySize, nullptr) == 0)
            return 0;
        // A current of exactly 1.0 stands for "not read yet", so a failed read is tried again at
        // the next poll. This runs before TakeReply, so the new table already carries the values.
        if (GetNominals().current == 1.0f)
            ReadNominals(port);
    }
    return TakeReply(reply) ? 1 : 0;
}

void CBasicMeanList::ReadNominals(CComPort& port)
{
    const char* currentItem = port.GetEnumIndex("ApplOption", nullptr) == 1 ? "Imot" : "CTprimary";
    std::string current;
    std::string voltage;
    // Both items are needed: if either read fails, the earlier nominal values stay as a whole.
    if (port.GetItem(currentItem, current, kNominalSize, nullptr) == 0 ||
        port.GetItem("VTprimary", voltage, kNominalSize, nullptr) == 0)
        return;
    Nominals nominals;
    nominals.current = ReadFloat(current);
    nominals.voltage = ReadFloat(voltage);
    // A current of 100 and a voltage of 400 give 100 * 400 * 1.73 * 0.001 = 69.2, and the maximum
    // below becomes 86.5.
    nominals.power = nominals.current * nominals.voltage * 1.73f * 0.001f;
    nominals.currentMax = 1.25f * nominals.current;
    nominals.voltageMax = 1.25f * nominals.voltage;
    nominals.powerMax = 1.25f * nominals.power;
    // The set is worked out in a local and stored in one step, so no reader sees a new current
    // beside an old power.
    const std::lock_guard guard(m_mutex);
    m_nominals = nominals;
}

bool CBasicMeanList::TakeReply(std::string_view reply)
{
    const std::vector<std::string_view> lines = SplitLines(reply);
    if (lines.size() < static_cast<std::size_t>(kMinLines) || lines.size() > static_cast<std::size_t>(kMaxLines))
        return false;
    auto table = std::make_shared<Table>();
    const std::string_view separator = lines[0];
    for (std::size_t n = 2; n < lines.size() && table->rows.size() < static_cast<std::size_t>(kMaxRows); ++n) {
        const std::string_view line = lines[n];
        if (line.starts_with("cos") || line.starts_with("tan") || line.starts_with("THD"))
            continue;
        table->rows.push_back(CutRow(line, separator));
    }
    table->order = DrawOrder(table->rows);
    const std::lock_guard guard(m_mutex);
    // Copied under the same lock as the swap. The table is not changed afterwards, so a drawing
    // scales all its bars by one set of nominals.
    table->nominals = m_nominals;
    m_table = std::move(table);
    return true;
}

std::shared_ptr<const CBasicMeanList::Table> CBasicMeanList::Snapshot() const
{
    // Only the pointer is copied under the lock; the caller's share keeps its table alive when a
    // poll swaps in the next one.
    const std::lock_guard guard(m_mutex);
    return m_table;
}

CBasicMeanList::Nominals CBasicMeanList::GetNominals() const
{
    const std::lock_guard guard(m_mutex);
    return m_nominals;
}

void CBasicMeanList::Reset()
{
    {
        const std::lock_guard guard(m_mutex);
        m_table.reset();
        // Back at 1.0, the current makes the next poll read the nominal values again.
        m_nominals = {};
    }
    const std::lock_guard draw(m_drawMutex);
    m_shownOnce.fill(false);
    m_nominalFrequency = 50.0f;
}

bool CBasicMeanList::HasData() const
{
    const std::lock_guard guard(m_mutex);
    // A nominal current above 1.0 counts as data even before a list has been taken.
    return (m_table && (!m_table->rows.empty() || !m_table->order.empty())) || m_nominals.current > 1.0f;
}

bool CBasicMeanList::Draw(CCanvas& dc, int x, int y)
{
    const std::shared_ptr<const Table> table = Snapshot();
    if (!table || table->rows.empty())
        return false;
    const std::lock_guard draw(m_drawMutex);
    platform::CCanvasSelection selection(dc);
    selection.SetTextColor(dc.GetTextColor());
    // k is a place in the drawing order, not a row index. y moves on only for a row that was
    // drawn, so rows left out leave no gap.
    for (std::size_t k = 0; k < table->order.size() && k < m_shownOnce.size(); ++k) {
        if (DrawRow(dc, *table, k, x, y))
            y += 20;
    }
    return true;
}

bool CBasicMeanList::DrawRow(CCanvas& dc, const Table& table, std::size_t position, int x, int y)
{
    using namespace platform::TextFormat;
    const Row& row = table.rows[static_cast<std::size_t>(table.order[position])];
    const auto& c = row.columns;
    if (!c[kName] || !c[kValue] || !c[kUnit])
        return false;
    const std::string& name = *c[kName];
    const std::string& value = *c[kValue];
    const std::string& unit = *c[kUnit];
    if (name == "UL" || name == "IL" || name == "Uline")
        return false;
    // The flag belongs to the place in the drawing order. After "12.0" the row stays when its
    // value falls to "0.00"; "0.50" is drawn too, but does not set the flag.
    if (!value.starts_with('0'))
        m_shownOnce[position] = true;
    // A quantity that has never been other than zero is not worth a row.
    if (IsZeroText(value) && !m_shownOnce[position])
        return false;
    const float number = ReadFloat(value);
    if (unit.empty())
        return false;

    const Rect box{x, y - 2, x + kRowWidth, y + 19};
    DrawStyledBox(dc, box, 4);
    const Nominals& n = table.nominals;
    if (unit == "%" || unit == "%In") {
        DrawMeasurementBar(dc, box, 1000, Whole(number * 10), 1000, 3);
    } else if (unit == "A") {
        DrawMeasurementBar(dc, box, Whole(n.current), Whole(number), Whole(n.currentMax), 0);
    } else if (unit == "V") {
        // For these names the bar compares 1.73 times the value with the nominal voltage: 230
        // becomes 397. The text beside it still shows the value as received.
        const bool lineToLine = name.starts_with("UL") || name == "U1" || name == "U2";
        DrawMeasurementBar(dc, box, Whole(n.voltage), Whole(lineToLine ? number * 1.73f : number),
                           Whole(n.voltageMax), lineToLine ? 2 : 1);
    } else if (unit.starts_with('k')) {
        // The sign is dropped for the bar only, so -50 and 50 give the same length.
        DrawMeasurementBar(dc, box, Whole(n.power), Whole(std::fabs(number)), Whole(n.powerMax), 4);
    } else if (unit == "Hz") {
        // The frequency bar counts in thousandths: 49.5 is drawn as 49500 against 50000, and from
        // 55 upwards the reference is 60000.
        m_nominalFrequency = number < 55 ? 50000.0f : 60000.0f;
        DrawMeasurementBar(dc, box, Whole(m_nominalFrequency), Whole(number * 1000.0), 0, 5);
    }

    dc.SetTextColor(kNameColour);
    DrawUtf8Text(dc, x + 5, y, name);
    dc.SetTextColor(kValueColour);
    DrawUtf8TextRect(dc, value, Rect{x + 5, y, x + 90, y + 20}, kRight | kSingleLine);
    DrawUtf8Text(dc, x + 95, y, unit);
    if (c[kAngle] && !c[kAngle]->empty()) {
        dc.SetTextColor(kAngleColour);
        DrawUtf8Text(dc, x + 125, y, *c[kAngle] + " °");
    }
    return true;
}
