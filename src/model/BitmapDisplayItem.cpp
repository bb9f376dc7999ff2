/*
 * Unpacks hexadecimal text into a fixed byte array and paints each set bit as a filled rectangle
 * inside a frame. Build has to succeed before Draw or GetParamCount gives anything but 0; it
 * settles the size first, because ReadData fills the array by m_width and m_byteRows and GetByte
 * looks bytes up by the same layout. Build moves the caller's index past the items it used only
 * when it succeeds.
 */
#include "model/BitmapDisplayItem.h"

#include "common/HexDigit.h"
#include "common/Utf8.h"
#include "model/PageRow.h"
#include "model/Parameter.h"
#include "model/SharedGdiObjects.h"
#include "platform/CanvasSelection.h"

#include <string>

using platform::Rect;

namespace {

constexpr std::size_t kMaxLineChars = 255;
constexpr int kFrameLeft = 17;
constexpr int kFrameRight = 567;
constexpr int kCellArea = 550;

int LineCount(CParameter& item) { return item.GetValueList().CountLines(); }

// A repeat count: its digit in hexadecimal, as the relay writes it.
int RepeatCount(char c)
{
    // Lowercase letters lie above 'F' and so repeat nothing.
    if (c > 'F')
        return 0;
    if (c >= 'A')
        return c - 'A' + 10;
    if (c > '9')
        return c - 55;
    // A character below '0' gives a negative count, for which the loop in ReadData does not run.
    return c - '0';
}

// A pair read as one hexadecimal byte, its second character only when it is a digit too; a pair
// that begins with no digit adds nothing.
std::optional<uint8_t> HexByte(std::string_view pair)
{
    // The pair must not be empty. "A5" gives 165, while "7" alone and "7G" both give 7.
    const int high = HexDigit(pair[0]);
    if (high < 0)
        return std::nullopt;
    const int low = pair.size() > 1 ? HexDigit(pair[1]) : -1;
    return static_cast<uint8_t>(low < 0 ? high : high * 16 + low);
}

} // namespace

bool CBitmapDisplayItem::Build(const std::vector<std::unique_ptr<CParameter>>& items, int& index)
{
    // Cleared first, so that a failed Build leaves an item that draws nothing and covers no items,
    // even if it was built before.
    m_built = false;
    m_width = kDefaultWidth;
    m_height = kDefaultHeight;
    m_bytes.fill(0);
    const auto at = [&items](int i) {
        return i >= 0 && static_cast<std::size_t>(i) < items.size() ? items[static_cast<std::size_t>(i)].get() : nullptr;
    };
    CParameter* first = at(index);
    if (first == nullptr)
        return false;
    CParameter* data = first;
    m_covered = 1;
    // A first item of exactly one line is taken as the width and must be followed by a one-line
    // height and the data. Otherwise the first item is itself the data, at the default 128 by 64.
    if (LineCount(*first) == 1) {
        CParameter* height = at(index + 1);
        data = at(index + 2);
        if (height == nullptr || data == nullptr || LineCount(*height) != 1)
            return false;
        m_width = first->GetValueInt(0);
        m_height = height->GetValueInt(0);
        m_covered = 3;
        // At least 8 each way gives one byte row or more, so Draw does not divide by zero.
        if (m_width < 8 || m_height < 8)
            return false;
    }
    // Pixel rows short of a full byte are dropped: a height of 20 gives 2 byte rows, 16 pixels.
    m_byteRows = m_height / 8;
    // Multiplied as long long, so that huge sizes cannot overflow before the comparison. This
    // bound also makes the int product in ReadData fit the array.
    if (static_cast<long long>(m_width) * m_byteRows > static_cast<long long>(kMaxBytes))
        return false;
    ReadData(*data);
    index += m_covered;
    m_built = true;
    return true;
}

void CBitmapDisplayItem::ReadData(const CParameter& data)
{
    const std::size_t size = static_cast<std::size_t>(m_width * m_byteRows);
    // The fill position and the last byte carry over from line to line, so line breaks in the data
    // need not match byte rows. Bytes the data does not reach stay 0 from Build.
    std::size_t filled = 0;
    uint8_t last = 0;
    CTextLines list = data.GetValueList();
    const int lines = std::min(list.CountLines(), m_height);
    for (int n = 0; n < lines && filled < size; ++n) {
        std::string line = Utf16ToUtf8(list.GetLine(n));
        // The limit is odd, so the last pair of a shortened line is a single character.
        if (line.size() > kMaxLineChars)
            line.resize(kMaxLineChars);
        for (std::size_t p = 0; p < line.size() && filled < size; p += 2) {
            const std::string_view pair = std::string_view(line).substr(p, 2);
            if (pair[0] == 'x') {
                const int repeat = pair.size() > 1 ? RepeatCount(pair[1]) : 0;
                // "FFx3" stores FF four times in all. A repeat before the first byte repeats 0,
                // and the size test stops a repeat at the end of the picture.
                for (int k = 0; k < repeat && filled < size; ++k)
                    m_bytes[filled++] = last;
            } else if (const std::optional<uint8_t> byte = HexByte(pair)) {
                last = *byte;
                m_bytes[filled++] = last;
            }
        }
    }
}

uint8_t CBitmapDisplayItem::GetByte(int b, int c) const
{
    if (b < 0 || b >= m_byteRows || c < 0 || c >= m_width)
        return 0;
    return m_bytes[static_cast<std::size_t>(b * m_width + c)];
}

int CBitmapDisplayItem::Draw(platform::CCanvas& dc, int, int, int row, int& width, const platform::Font&,
                             const platform::Pen&, const platform::Brush& pixel, bool printing)
{
    if (!m_built)
        return 0;
    const int top = PageRowTop(row);
    const Rect frame{kFrameLeft, top, kFrameRight, top + 40 * m_byteRows - 1};
    width = kFrameRight;
    {
        platform::CCanvasSelection selection(dc);
        selection.SelectPen(SharedPens()[8]);
        selection.SelectBrush(printing ? platform::Brush::Null() : SharedBrushes()[16]);
        dc.Rectangle(frame);
    }
    // Whole pixels per cell: a width of 128 gives 550 / 128 = 4, so the picture is 512 wide and
    // centred with 19 to spare on each side.
    const int cw = kCellArea / m_width;
    // Rounded down to a multiple of 8 so that all eight stripes of a byte are equally high; 8 byte
    // rows give 37, then 32, or 4 per stripe.
    const int bh = (frame.Height() - 20) / m_byteRows / 8 * 8;
    const Rect area{frame.left + (frame.Width() - m_width * cw) / 2, frame.top + (frame.Height() - m_byteRows * bh) / 2,
                    0, 0};
    const Rect cells{area.left, area.top, area.left + m_width * cw, area.top + m_byteRows * bh};
    if (!printing)
        dc.FillRect(cells, SharedBrushes()[10]);
    const int stripe = bh / 8;
    for (int b = 0; b < m_byteRows; ++b) {
        for (int c = 0; c < m_width; ++c) {
            const uint8_t byte = GetByte(b, c);
            const int left = cells.left + c * cw;
            const int byteTop = cells.top + b * bh;
            for (int k = 0; k < 8; ++k) {
                if ((byte >> k) & 1)
                    dc.FillRect({left, byteTop + k * stripe, left + cw, byteTop + (k + 1) * stripe}, pixel);
            }
        }
    }
    // The frame takes 40 pixels per byte row, counted as two page rows.
    return 2 * m_byteRows;
}
