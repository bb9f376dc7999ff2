#include "device/SimItem.h"

#include <algorithm>
#include <sstream>

namespace sim {

std::string CSimItem::TypeKeyword() const
{
    if (!range.has_value())
        return {};
    std::string word = range->substr(0, range->find(' '));
    std::transform(word.begin(), word.end(), word.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
    return word;
}

bool CSimItem::IsString() const
{
    const std::string word = TypeKeyword();
    return word == "STRING" || word == "MERKKIJONO"; // the Finnish firmware's keyword
}

int CSimItem::ElementCount() const
{
    return IsString() ? 1 : length;
}

bool CSimItem::IsWritable() const
{
    std::istringstream words(access);
    std::string word;
    while (words >> word) {
        if (word == "W" || word == "OpW" || word == "CoW" || word == "CaW" || word == "C" || word == "OpC" || word == "CoC")
            return true;
    }
    return false;
}

} // namespace sim
