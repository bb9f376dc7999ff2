#pragma once
// Turns a font description into the Qt font that draws it: the family, the weight, and the pixel
// size at which the character cell has the asked height (a positive height is the whole cell,
// ascent plus descent, not the size of the characters). Remembers what it made.

#include "platform/DrawingObjects.h"

#include <QFont>

#include <string_view>
#include <deque>

namespace platform {

class CQtFontMapper {
public:
    // A font of this cell height stands in for the default size (height 0).
    static constexpr int kDefaultCellHeight = 16;

    const QFont& QtFont(const Font& font);
    TextMetrics Metrics(const Font& font);
    int TextWidth(const Font& font, std::u16string_view text);

private:
    struct Mapped {
        Font font;
        QFont qfont;
        TextMetrics metrics;
    };
    const Mapped& Map(const Font& font);

    std::deque<Mapped> m_mapped; // stable: callers keep references
};

} // namespace platform
