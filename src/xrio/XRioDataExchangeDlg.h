#pragma once
// The data exchange of the XRio option dialogs: each control bound to a value of the dialog,
// numbers shown as text and read back with their range, check boxes as flags, lists by their
// text. A number that does not read or lies outside its range is refused with the standard
// validation message, and the exchange stops there, as the framework's does.

#include "common/DialogModel.h"

#include <optional>
#include <string>
#include <vector>

class CXRioDataExchangeDlg : public CDialogModel {
public:
    static constexpr std::string_view kNotANumber = "Please enter a number.";

    using CDialogModel::CDialogModel;

    // Controls into values (`save`) with validation, or values into controls; false when a
    // control was refused.
    bool DoDataExchange(bool save);

    // The text of the range message for a low and a high limit.
    static std::string RangeMessage(double low, double high);
    // The number an edit shows for a value, and the value an edit's text holds.
    static std::u16string FormatNumber(double value);
    static std::optional<double> ParseNumber(std::u16string_view text);

protected:
    struct Range {
        double low;
        double high;
    };

    void BindReal(int id, double& value, std::optional<Range> range = std::nullopt);
    void BindInt(int id, int& value);
    void BindCheck(int id, bool& value, const char16_t* text);
    void BindList(int id, std::string& value, std::vector<std::u16string> choices);

    // The exchange of the edits and check boxes only, as each change runs it; the lists are
    // exchanged when the dialog is closed with OK.
    bool ExchangeChanges();

    // Values into the controls.
    void OnInitDialog() override;
    // Everything out of the controls; the dialog stays open when a control is refused.
    void OnOK() override;

    bool IsBound(int id) const;

private:
    enum class Kind { Real, Int, Check, List };
    struct Binding {
        int id;
        Kind kind;
        void* value;
        std::optional<Range> range;
        std::vector<std::u16string> choices;
    };

    bool Exchange(const Binding& binding, bool save);

    std::vector<Binding> m_bindings;
};
