/*
 * Cuts a line into views of the caller's text, which must outlive them; an empty line gives one
 * empty field.
 */
#include "records/ComtradeFieldCode.h"

std::vector<std::string_view> SplitCommaFields(std::string_view line)
{
    std::vector<std::string_view> fields;
    for (;;) {
        const std::size_t comma = line.find(',');
        fields.push_back(line.substr(0, comma));
        if (comma == std::string_view::npos)
            return fields;
        line.remove_prefix(comma + 1);
    }
}
