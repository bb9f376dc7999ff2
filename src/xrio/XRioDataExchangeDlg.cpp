/*
 * Moves values between the controls of a dialog and the variables behind them, driven by a list of
 * bindings. A derived dialog adds its bindings first; opening then fills the controls, and OK
 * reads them back and closes only if none was refused. Bindings keep the address of a variable,
 * not a copy, so the variables must outlive the dialog's use of them. A refused control ends the
 * pass, but values read before it are already stored.
 */
#include "xrio/XRioDataExchangeDlg.h"

#include "common/Utf8.h"
#include "shell/ProgramWarning.h"

#include <charconv>
#include <cmath>

namespace {

std::string FormatLimit(double value)
{
    // As "%.15g" gives it, with a decimal point whatever the locale.
    char text[40];
    // Fifteen digits hide binary rounding: 0.1 + 0.2 shows as "0.3". Sign, digits, point and
    // exponent together stay well below 40 characters, so the call cannot run out of room.
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 15);
    return std::string(text, result.ptr);
}

bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

} // namespace

std::string CXRioDataExchangeDlg::RangeMessage(double low, double high)
{
    return "Please enter a number between " + FormatLimit(low) + " and " + FormatLimit(high) + ".";
}

std::u16string CXRioDataExchangeDlg::FormatNumber(double value)
{
    return Utf8ToUtf16(FormatLimit(value));
}

// Accepts a text only if all of it is one number, and gives nullopt otherwise, also for an empty
// text.
std::optional<double> CXRioDataExchangeDlg::ParseNumber(std::u16string_view text)
{
    // White space around the number is allowed, nothing else.
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    std::string narrow;
    for (const char16_t c : text) {
        // Must come before the cast to char, which would cut a wider character down to some
        // unrelated one.
        if (c > 0x7F)
            return std::nullopt;
        narrow.push_back(static_cast<char>(c));
    }
    std::string_view digits = narrow;
    if (!digits.empty() && digits.front() == '+')
        digits.remove_prefix(1);
    double value = 0;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Comparing with the end refuses "12a" and "1,5", where from_chars stops early. isfinite is
    // needed because from_chars also reads "inf" and "nan".
    if (digits.empty() || result.ec != std::errc() || result.ptr != digits.data() + digits.size() ||
        !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The order of the Bind calls is the order in which controls are exchanged, and so decides which
// bad entry is reported first. Without a range, any finite number passes.
void CXRioDataExchangeDlg::BindReal(int id, double& value, std::optional<Range> range)
{
    AddControl(id, DialogControlKind::Edit);
    m_bindings.push_back({id, Kind::Real, &value, range, {}});
}

void CXRioDataExchangeDlg::BindInt(int id, int& value)
{
    AddControl(id, DialogControlKind::Edit);
    m_bindings.push_back({id, Kind::Int, &value, std::nullopt, {}});
}

void CXRioDataExchangeDlg::BindCheck(int id, bool& value, const char16_t* text)
{
    AddControl(id, DialogControlKind::CheckBox, text);
    m_bindings.push_back({id, Kind::Check, &value, std::nullopt, {}});
}

void CXRioDataExchangeDlg::BindList(int id, std::string& value, std::vector<std::u16string> choices)
{
    AddControl(id, DialogControlKind::List);
    m_bindings.push_back({id, Kind::List, &value, std::nullopt, std::move(choices)});
}

bool CXRioDataExchangeDlg::IsBound(int id) const
{
    for (const Binding& binding : m_bindings) {
        if (binding.id == id)
            return true;
    }
    return false;
}

bool CXRioDataExchangeDlg::DoDataExchange(bool save)
{
    for (const Binding& binding : m_bindings) {
        if (!Exchange(binding, save))
            return false;
    }
    return true;
}

// Stops at the first refused edit like DoDataExchange, but leaves list variables at their old
// values.
bool CXRioDataExchangeDlg::ExchangeChanges()
{
    for (const Binding& binding : m_bindings) {
        if (binding.kind != Kind::List && !Exchange(binding, true))
            return false;
    }
    return true;
}

bool CXRioDataExchangeDlg::Exchange(const Binding& binding, bool save)
{
    switch (binding.kind) {
    case Kind::Check: {
        // The casts of the untyped pointer are valid because each Bind method stores the kind that
        // matches its variable.
        bool& flag = *static_cast<bool*>(binding.value);
        if (save)
            flag = IsChecked(binding.id);
        else
            SetCheck(binding.id, flag);
        return true;
    }
    case Kind::List: {
        std::string& text = *static_cast<std::string*>(binding.value);
        if (save) {
            text = Utf16ToUtf8(SelectedText(binding.id));
            return true;
        }
        // Emptied first, so that filling the controls again does not double the items.
        ResetList(binding.id);
        for (std::size_t i = 0; i < binding.choices.size(); ++i) {
            AddListItem(binding.id, binding.choices[i]);
            // If no choice equals the stored text, nothing is selected here.
            if (Utf16ToUtf8(binding.choices[i]) == text)
                SetSelection(binding.id, static_cast<int>(i));
        }
        return true;
    }
    case Kind::Int:
    case Kind::Real:
        break;
    }
    if (!save) {
        const double value = binding.kind == Kind::Int ? *static_cast<int*>(binding.value)
                                                       : *static_cast<double*>(binding.value);
        SetText(binding.id, FormatNumber(value));
        return true;
    }
    std::optional<double> value = ParseNumber(Text(binding.id));
    // An integer must be whole, so 2.5 is refused. The size is checked before the cast below, as
    // converting a double that does not fit an int is undefined; the limit is symmetric, so
    // -2147483648 is refused too.
    if (value && binding.kind == Kind::Int && (*value != std::trunc(*value) || std::fabs(*value) > 2147483647.0))
        value.reset();
    if (!value) {
        ShowProgramWarning(kNotANumber);
        SetFocus(binding.id);
        return false;
    }
    // Both limits are themselves allowed.
    if (binding.range && (*value < binding.range->low || *value > binding.range->high)) {
        ShowProgramWarning(RangeMessage(binding.range->low, binding.range->high));
        SetFocus(binding.id);
        return false;
    }
    if (binding.kind == Kind::Int)
        *static_cast<int*>(binding.value) = static_cast<int>(*value);
    else
        *static_cast<double*>(binding.value) = *value;
    return true;
}

void CXRioDataExchangeDlg::OnInitDialog()
{
    DoDataExchange(false);
}

void CXRioDataExchangeDlg::OnOK()
{
    if (DoDataExchange(true))
        EndDialog(kIdOk);
}
