#include "model/ParamValue.h"

#include "common/LineTools.h"
#include "common/Utf8.h"

#include <algorithm>
#include <limits>

namespace {

bool IsWhiteSpace(char16_t c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

int32_t LeadingDecimal(std::u16string_view text)
{
    std::size_t pos = 0;
    while (pos < text.size() && IsWhiteSpace(text[pos]))
        ++pos;
    const bool negative = pos < text.size() && text[pos] == u'-';
    if (pos < text.size() && (text[pos] == u'-' || text[pos] == u'+'))
        ++pos;
    constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    int64_t magnitude = 0;
    for (; pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9'; ++pos)
        magnitude = std::min(magnitude * 10 + (text[pos] - u'0'), kLimit);
    const int64_t value = negative ? -magnitude : std::min(magnitude, kLimit - 1);
    return static_cast<int32_t>(value);
}

std::u16string Decimal(int32_t n)
{
    const std::string digits = std::to_string(n);
    return std::u16string(digits.begin(), digits.end());
}

} // namespace

void CParamValue::SetName(std::string_view name)
{
    m_name = Utf8Prefix(name, kMaxNameBytes);
}

void CParamValue::SetTypeKeyword(std::string_view keyword)
{
    m_typeKeyword = Utf8Prefix(keyword, kMaxTypeKeywordBytes);
}

std::u16string CParamValue::GetValue(int i) const
{
    return m_values.GetLine(i);
}

std::optional<std::u16string> CParamValue::GetValueText(int i) const
{
    const std::u16string& text = m_values.GetText();
    if (TextLinePtrW(text, i) == std::u16string::npos)
        return std::nullopt;
    std::u16string line = GetTextLineW(text, i);
    if (line.size() >= kValueTextSize) {
        line.resize(kValueTextSize - 1);
        if (line.back() >= 0xD800 && line.back() <= 0xDBFF)
            line.pop_back();
    }
    return line;
}

int32_t CParamValue::GetValueInt(int i) const
{
    return LeadingDecimal(GetValue(i));
}

void CParamValue::SetValue(int i, std::u16string_view text)
{
    m_values.SetLine(i, text);
}

void CParamValue::SetValueUtf8(int i, std::string_view text)
{
    SetValue(i, Utf8ToUtf16(text));
}

int32_t CParamValue::SetValueInt(int i, int32_t n)
{
    const int32_t before = GetValueInt(i);
    SetValue(i, Decimal(n));
    return before;
}

std::u16string CParamValue::GetDeviceValue(int i) const
{
    return m_deviceValues.GetLine(i);
}

int32_t CParamValue::GetDeviceValueInt(int i) const
{
    return LeadingDecimal(GetDeviceValue(i));
}

std::u16string CParamValue::ExchangeDeviceValue(int i, std::u16string_view text)
{
    std::u16string before = GetDeviceValue(i);
    m_deviceValues.SetLine(i, text);
    return before;
}

std::size_t CParamValue::GetMaxValueLength() const
{
    std::size_t longest = 0;
    for (int i = 0; i < m_elementCount; ++i)
        longest = std::max(longest, GetValue(i).size());
    return longest;
}

void CParamValue::SetErrorMark(int i)
{
    const std::u16string element = GetValue(i);
    if (element.find(kErrorMark) == std::u16string::npos)
        SetValue(i, std::u16string(kErrorMark) + element);
}

void CParamValue::ClearErrorMark(int i)
{
    const std::u16string element = GetValue(i);
    const std::size_t mark = element.find(kErrorMark);
    if (mark != std::u16string::npos)
        SetValue(i, std::u16string_view(element).substr(mark + kErrorMark.size()));
}

bool CParamValue::HasErrorMark() const
{
    return m_values.GetText().find(kErrorMark) != std::u16string::npos;
}

bool CParamValue::HasErrorMarkAt(int i) const
{
    if (i < 0)
        return HasErrorMark();
    return GetValue(i).find(kErrorMark) != std::u16string::npos;
}

bool CParamValue::IsHarmonics() const
{
    return m_name.find("Harmonics") != std::string::npos;
}

bool CParamValue::IsOmcItem() const
{
    return m_name.starts_with("OMC_");
}

int32_t CParamValue::TrimOmcCount()
{
    constexpr int kOmcMinimum = 10;
    if (IsOmcItem() && m_elementCount > kOmcMinimum) {
        const int lines = m_values.CountLines();
        if (lines > kOmcMinimum && lines < m_elementCount)
            m_elementCount = lines;
    }
    return m_elementCount;
}
