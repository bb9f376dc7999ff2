// CCreateConfigDlg: the options file, the firmware versions and their templates, the choice
// lists and the generated document.

#include "xrio/CreateConfigDlg.h"

#include "common/Host.h"
#include "common/Utf8.h"
#include "platform/ProgramFiles.h"
#include "xrio/ConfigTemplateFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

namespace {

// Port protocols are searched after this group's line; the application and the voltage mode from
// the start of the template.
constexpr std::string_view kProtocolGroup = "ZC_Protocol";
constexpr const char* kOrderCodeParameter = "OrderCode";

std::u16string U16(std::string_view text)
{
    return Utf8ToUtf16(text);
}

} // namespace

CCreateConfigDlg::CCreateConfigDlg() : CDialogModel(kTemplateId, u"Create configuration")
{
    AddControl(kIdOk, DialogControlKind::Button, u"OK");
    AddControl(kIdCancel, DialogControlKind::Button, u"Cancel");
    AddControl(kIdDeviceType, DialogControlKind::List);
    AddControl(kIdFirmwareVersion, DialogControlKind::List);
    AddControl(kIdOptionList, DialogControlKind::Static);
    AddControl(kIdApplication, DialogControlKind::List);
    AddControl(kIdVoltageMode, DialogControlKind::List);
    for (int i = 0; i < kConfigPortCount; ++i) {
        AddControl(kPortListIds[i], DialogControlKind::List);
        AddControl(kPortLabelIds[i], DialogControlKind::Static);
    }
    // Every edit a type may need is there from the start; a type shows as many as it has.
    for (int i = 0; i < kMaxOrderCodePositions; ++i) {
        DialogControl& edit = AddControl(kIdFirstOrderCode + i, DialogControlKind::Edit);
        edit.maxLength = 1;
        edit.visible = false;
    }
}

void CCreateConfigDlg::OnInitDialog()
{
    m_rejected = false;
    m_remembered = u'?';
    LoadOptionsFile();
}

// A missing or unreadable file returns before the lists and m_devices are touched. After that the
// order matters: m_devices and m_configsFolder must be set before RefreshForDeviceType, which
// looks for templates through both.
bool CCreateConfigDlg::LoadOptionsFile()
{
    const std::optional<QString> path = platform::CProgramFiles::FindData(kConfigOptionsFile);
    if (!path)
        return false;
    auto devices = ReadConfigOptionsFile(path->toStdString());
    if (!devices)
        return false;
    m_devices = std::move(*devices);
    // The templates lie beside the options file.
    m_configsFolder = QFileInfo(*path).absolutePath();
    ResetList(kIdDeviceType);
    // Items follow the order of m_devices, because GetSelectedDevice uses the list index as the
    // index into it.
    for (const ConfigDeviceDef& device : m_devices)
        AddListItem(kIdDeviceType, U16(device.type));
    if (!m_devices.empty())
        SetSelection(kIdDeviceType, 0);
    RefreshForDeviceType();
    MoveFocus(kIdDeviceType);
    return true;
}

int CCreateConfigDlg::GetSelectedDevice() const
{
    const int selected = Selection(kIdDeviceType);
    return selected >= 0 && selected < static_cast<int>(m_devices.size()) ? selected : -1;
}

// FillFirmwareVersions loads the template, so it comes first. The choice lists are refreshed again
// after the order-code edits are created, so that assignments present by then count in the "#if"
// lines around the choices.
void CCreateConfigDlg::RefreshForDeviceType()
{
    if (GetSelectedDevice() < 0)
        return;
    FillFirmwareVersions();
    CreateOrderCodeEdits();
    RefreshChoiceLists();
}

void CCreateConfigDlg::OnDeviceTypeChange()
{
    // The previous type's choices must not decide what the new type's template keeps.
    m_assignments.Clear();
    RefreshForDeviceType();
    MoveFocus(kIdDeviceType);
}

// A choice in the application, voltage mode or port lists only updates its assignment; the other
// lists are not refilled.
void CCreateConfigDlg::OnSelChange(int id)
{
    if (id == kIdDeviceType)
        OnDeviceTypeChange();
    else if (id == kIdFirmwareVersion)
        OnFirmwareVersionChange();
    else if (id == kIdApplication)
        OnApplicationChange();
    else if (id == kIdVoltageMode)
        OnVoltageModeChange();
    for (int i = 0; i < kConfigPortCount; ++i)
        if (id == kPortListIds[i])
            OnPortChange(i);
}

void CCreateConfigDlg::FillFirmwareVersions()
{
    ResetList(kIdFirmwareVersion);
    // A type without templates must not keep the previous type's lines.
    m_templateLines.clear();
    const int device = GetSelectedDevice();
    if (device < 0)
        return;
    const std::vector<std::string> versions = ListTemplateVersions(m_configsFolder, m_devices[device].type);
    for (const std::string& version : versions)
        AddListItem(kIdFirmwareVersion, U16(version));
    if (!versions.empty()) {
        // The versions come lowest first, so this preselects the highest, and its template is
        // loaded at once.
        SetSelection(kIdFirmwareVersion, static_cast<int>(versions.size()) - 1);
        OnFirmwareVersionChange();
    }
}

std::optional<QString> CCreateConfigDlg::GetTemplatePath() const
{
    const int device = GetSelectedDevice();
    if (device < 0 || Selection(kIdFirmwareVersion) < 0)
        return std::nullopt;
    return TemplatePath(m_configsFolder, m_devices[device].type, Utf16ToUtf8(SelectedText(kIdFirmwareVersion)));
}

void CCreateConfigDlg::OnFirmwareVersionChange()
{
    // Emptied first, so a failed path or read leaves no template, and OnOK then refuses to
    // generate.
    m_templateLines.clear();
    const std::optional<QString> path = GetTemplatePath();
    if (!path)
        return;
    std::optional<TemplateLines> lines = ReadTemplateLines(*path);
    if (!lines)
        return;
    m_templateLines = std::move(*lines);
    RefreshChoiceLists();
}

// The order counts: each refresh records its choice before the next one searches the template, so
// the application can decide which voltage modes are offered, and both can decide the port
// protocols.
void CCreateConfigDlg::RefreshChoiceLists()
{
    RefreshApplicationCombo();
    RefreshVoltageModeCombo();
    RefreshPortCombos();
}

// Splits the parameter's choices at single blanks: "A B" gives the items "A" and "B", and the list
// is enabled. A parameter that is not found gives an empty text, hence one empty item and a
// disabled list. The caller must record the preselected item as the assignment afterwards.
void CCreateConfigDlg::FillEnumCombo(const std::string& parameter, std::string_view group, int listId)
{
    // The parameter's own former value must not decide which "#if" regions are searched for its
    // choices.
    m_assignments.RemoveAssignment(parameter);
    ResetList(listId);
    const std::string choices = GetTemplateEnum(parameter, group, m_templateLines, m_assignments);
    std::string_view rest = choices;
    int count = 0;
    for (;;) {
        const size_t blank = rest.find(' ');
        AddListItem(listId, U16(rest.substr(0, blank)));
        ++count;
        if (blank == std::string_view::npos)
            break;
        rest.remove_prefix(blank + 1);
    }
    SetSelection(listId, 0);
    EnableControl(listId, count > 1);
}

void CCreateConfigDlg::RefreshApplicationCombo()
{
    if (const int device = GetSelectedDevice(); device >= 0)
        FillEnumCombo(m_devices[device].applicationParameter, {}, kIdApplication);
    OnApplicationChange();
}

void CCreateConfigDlg::RefreshVoltageModeCombo()
{
    if (const int device = GetSelectedDevice(); device >= 0)
        FillEnumCombo(m_devices[device].voltageModeParameter, {}, kIdVoltageMode);
    OnVoltageModeChange();
}

void CCreateConfigDlg::RefreshPortCombos()
{
    for (int i = 0; i < kConfigPortCount; ++i)
        RefreshPortCombo(i);
}

void CCreateConfigDlg::RefreshPortCombo(int port)
{
    const int device = GetSelectedDevice();
    if (device < 0)
        return;
    const ConfigPortDef& def = m_devices[device].ports[port];
    SetText(kPortLabelIds[port], U16(def.label));
    // A port without a parameter only has its list disabled; OnPortChange and GenerateDocument
    // test the parameter too, so nothing from that list reaches the assignments or the document.
    if (def.parameter.empty())
        EnableControl(kPortListIds[port], false);
    else
        FillEnumCombo(def.parameter, kProtocolGroup, kPortListIds[port]);
    OnPortChange(port);
}

void CCreateConfigDlg::AssignSelection(const std::string& parameter, int listId)
{
    // An empty text, as when the template offers no choices, leaves the parameter unassigned after
    // a refill, since FillEnumCombo removed its former assignment.
    const std::string text = Utf16ToUtf8(SelectedText(listId));
    if (!text.empty())
        m_assignments.SetAssignment(parameter + "=" + text);
}

void CCreateConfigDlg::OnApplicationChange()
{
    if (const int device = GetSelectedDevice(); device >= 0)
        AssignSelection(m_devices[device].applicationParameter, kIdApplication);
}

void CCreateConfigDlg::OnVoltageModeChange()
{
    if (const int device = GetSelectedDevice(); device >= 0)
        AssignSelection(m_devices[device].voltageModeParameter, kIdVoltageMode);
}

void CCreateConfigDlg::OnPortChange(int port)
{
    const int device = GetSelectedDevice();
    if (device < 0)
        return;
    // A port the type does not have has no parameter, and an assignment to no key would make
    // every empty term of a condition false.
    const std::string& parameter = m_devices[device].ports[port].parameter;
    if (parameter.empty())
        return;
    const int list = kPortListIds[port];
    // With nothing selected the port counts as "None", so its key still has a value for the
    // template's conditions.
    const std::string text = Selection(list) < 0 ? std::string("None") : Utf16ToUtf8(SelectedText(list));
    m_assignments.SetAssignment(parameter + "=" + text);
}

void CCreateConfigDlg::OnOK()
{
    // Without a template the dialog stays open after the message, so another type or version can
    // be picked.
    if (m_templateLines.empty()) {
        IHost::Current().ShowSystemMessage(kCreateConfigNoTemplate, Utf16ToUtf8(Caption()), SystemIcon::Warning);
        return;
    }
    GenerateDocument();
    EndDialog(kIdOk);
}

// Works on the filtered copy, so m_templateLines stays as read. The order code and port protocols
// are written into the copy; the application and voltage mode act only through the conditions.
void CCreateConfigDlg::GenerateDocument()
{
    m_outputLines = ApplyTemplate(m_templateLines, m_assignments);
    const int device = GetSelectedDevice();
    if (device < 0)
        return;
    const std::string current = GetTemplateValue(kOrderCodeParameter, {}, m_outputLines, m_assignments);
    // The part before the first '-' comes from the template and the rest is replaced: "AB-123"
    // with the characters X and Y becomes "AB-XY". Without a '-' the new value begins with one.
    const size_t dash = current.find('-');
    const std::string prefix = dash == std::string::npos ? std::string() : current.substr(0, dash);
    std::u16string characters = OrderCodeCharacters();
    // NUL entries are dropped and the characters after them move up.
    std::erase(characters, u'\0');
    SetTemplateValue(kOrderCodeParameter, prefix + "-" + Utf16ToUtf8(characters), m_outputLines);
    for (int i = 0; i < kConfigPortCount; ++i) {
        const std::string& parameter = m_devices[device].ports[i].parameter;
        const std::string text = Utf16ToUtf8(SelectedText(kPortListIds[i]));
        // An empty text leaves the template's own value in place.
        if (!parameter.empty() && !text.empty())
            SetTemplateValue(parameter, text, m_outputLines);
    }
}

QString CCreateConfigDlg::WriteTempDocument() const
{
    QTemporaryFile file(QDir::tempPath() + "/UntitledXXXXXX.zf2");
    // Qt replaces the XXXXXX to make the name unique. Auto-removal is switched off because the
    // file must outlive this object, so a failed write has to delete it explicitly.
    file.setAutoRemove(false);
    if (!file.open())
        return {};
    bool written = true;
    for (const std::string& line : m_outputLines) {
        written = written && file.write(line.data(), static_cast<qint64>(line.size())) == qint64(line.size()) &&
                  file.write("\r\n", 2) == 2;
    }
    const QString path = file.fileName();
    file.close();
    // Closing flushes buffered bytes, so a full disk may show only now; the error is therefore
    // read after close().
    if (!written || file.error() != QFileDevice::NoError) {
        QFile::remove(path);
        return {};
    }
    return path;
}

// Inputs and outputs are added up separately and joined at the end. Positions giving "6DI+4DO",
// "10DI" and "ARC" make 6 + 10 = 16 inputs and 4 outputs, hence "16DI+4DO+ARC". Of several other
// values the last one wins, and with no matching option the result is empty.
std::string CCreateConfigDlg::SumOptionValues(const std::vector<OrderCodeField>& fields,
                                              const std::u16string& characters, std::string_view key)
{
    int inputs = 0;
    int outputs = 0;
    std::string other;
    for (size_t i = 0; i < fields.size() && i < characters.size(); ++i) {
        for (const OrderCodeOption& option : fields[i].options) {
            if (option.value != characters[i] || !option.sum || CConfigAssignments::KeyOf(option.condition) != key ||
                option.condition.find('=') == std::string::npos)
                continue;
            const std::string_view value = CConfigAssignments::ValueOf(option.condition);
            if (value == "6DI+4DO") {
                inputs += 6;
                outputs += 4;
            } else if (value == "10DI") {
                inputs += 10;
            } else if (value == "None") {
                // "None" never replaces a value already found, while a later real value replaces
                // "None".
                if (other.empty())
                    other = "None";
            } else {
                other = value;
            }
        }
    }
    std::string result;
    if (inputs > 0)
        result = std::to_string(inputs) + "DI";
    if (outputs > 0)
        result += (result.empty() ? "" : "+") + std::to_string(outputs) + "DO";
    if (!other.empty()) {
        if (result.empty())
            result = other;
        else if (other != "None")
            result += "+" + other;
    }
    return result;
}
