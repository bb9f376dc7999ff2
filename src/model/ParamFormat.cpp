/*
 * Cuts the texts to their byte limits and derives the element count from the length.
 */
#include "model/ParamFormat.h"

#include "common/Utf8.h"

#include <algorithm>

void CParamFormat::SetUnit(std::string_view unit)
{
    m_unit = Utf8Prefix(unit, kMaxUnitBytes);
}

void CParamFormat::SetDescription(std::string_view description)
{
    m_description = Utf8Prefix(description, kMaxDescriptionBytes);
}

void CParamFormat::SetLabel(std::string_view label)
{
    m_label = Utf8Prefix(label, kMaxLabelBytes);
}

void CParamFormat::UpdateElementCount()
{
    // STRING goes first, so its length is ignored. Otherwise 700 gives 700, 701 gives 0 and -3
    // gives 0.
    if (GetTypeKeyword() == "STRING")
        SetElementCount(1);
    else if (m_length > kMaxElements)
        SetElementCount(0);
    else
        SetElementCount(std::max(m_length, 0));
}
