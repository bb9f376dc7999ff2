// CDevice: reading the relay's menu, making each group by its type, and reading a group's items.

#include "model/Device.h"

#include "comm/ComPort.h"
#include "comm/ReplyCheck.h"
#include "common/LineTools.h"
#include "common/LogText.h"
#include "common/ProgressLogDlg.h"
#include "model/GroupType.h"
#include "model/GroupTypeRegistry.h"
#include "model/ModelMessage.h"
#include "model/ParamGroup.h"
#include "shell/FrameServices.h"
#include "shell/ModelOptions.h"

#include <array>
#include <cstdint>

namespace {

// Window operation "reading menu structure".
constexpr int kReadingMenuOperation = 1;
constexpr std::string_view kTooOld = "TOO OLD SETTING TOOL";
constexpr std::size_t kTitleLongest = 219;

// A transaction that succeeded only after a retry is as good as one done at the first try.
bool Succeeded(int result)
{
    return result == kTransactDone || result == kTransactRetried;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

void Log(CProgressLogDlg* progress, const std::string& line)
{
    if (progress != nullptr)
        progress->AddLine(line);
}

std::string_view TrimmedName(std::string_view name)
{
    const std::size_t first = name.find_first_not_of(" \r\n");
    if (first == std::string_view::npos)
        return {};
    return name.substr(first, name.find_last_not_of(" \r\n") - first + 1);
}

// The next word of `text` from `pos` on, separated by any of `blanks`; `pos` moves behind it.
std::string_view NextWord(std::string_view text, std::size_t& pos, std::string_view blanks)
{
    // Leading blanks are skipped, and `pos` is left on the blank behind the word: in "12 F3 Name"
    // from 2 on, the word is "F3" and `pos` becomes 5. An empty word means that the text is used
    // up.
    const std::size_t start = text.find_first_not_of(blanks, pos);
    if (start == std::string_view::npos) {
        pos = text.size();
        return {};
    }
    const std::size_t end = std::min(text.find_first_of(blanks, start), text.size());
    pos = end;
    return text.substr(start, end - start);
}

// "F" and a decimal number: the folder of a menu line.
std::optional<int32_t> FolderWord(std::string_view word)
{
    // At most nine digits are let through, so the largest folder is 999999999 and the sum below
    // cannot overflow. "F3" gives 3; "F" and "F3a" are no folder words.
    if (word.size() < 2 || word.front() != 'F' || word.size() > 10)
        return std::nullopt;
    int32_t folder = 0;
    for (const char c : word.substr(1)) {
        if (!IsDigit(c))
            return std::nullopt;
        folder = folder * 10 + (c - '0');
    }
    return folder;
}

// The port is in the no-response state: every transaction fails at once.
bool IsSilent(const CComPort& port)
{
    return port.HasError() && !port.IsResponding();
}

// The read-errors rule: with the option set, a failed step of a group read counts as done. A
// cancel is not forgotten.
bool ForgiveReadErrors(CComPort& port)
{
    if (!port.Settings().ignoreReadErrors || port.IsCancelled())
        return false;
    // The flags must go as well, since the callers test the port for failure after the step and
    // the next transactions depend on its state.
    port.ResetErrorFlags();
    return true;
}

} // namespace

// One parsed line of the menu. `folderSeen` tells a line with "F0" from one without a folder word,
// as `folder` is 0 in both.
struct CDevice::MenuLine {
    int32_t type = 0;
    int32_t folder = 0;
    bool folderSeen = false;
    std::string name;
    std::string title;
};

// Gives 1 when the whole menu was taken and 0 on a missing port, a failure or a cancel. The loop
// ends at the second turn at the latest: with the flag clear, ParseMenuLine accepts every line and
// ReadMenuOnce cannot ask for another try.
int CDevice::ReadMenu(CComPort* port, bool lazy, bool reload, CProgressLogDlg* progress)
{
    if (port == nullptr)
        return 0;
    m_folderView = true;
    // A menu without folder numbers under folder view is read once more without them; the flag
    // stays clear then, so this happens once.
    for (;;) {
        if (const std::optional<int> result = ReadMenuOnce(*port, lazy, reload, progress))
            return *result;
        Log(progress, "Folder view not supported. Trying again.");
        m_folderView = false;
    }
}

// Nothing is returned only when a line does not parse under folder view; 0 is a failure or a
// cancel and 1 a complete menu. On a reload the present groups stay and are matched with the lines
// one by one; otherwise they are deleted before the relay is asked, so a failed read does not
// bring them back.
std::optional<int> CDevice::ReadMenuOnce(CComPort& port, bool lazy, bool reload, CProgressLogDlg* progress)
{
    const bool folders = m_folderView && shell::IModelOptions::Current().FolderViewEnabled();
    if (reload) {
        RenumberGroups();
    } else {
        DeleteAllGroups();
    }
    if (progress != nullptr) {
        std::string portName;
        port.GetPortName(portName);
        progress->SetOperation(kReadingMenuOperation, portName);
    }
    // Folder view takes precedence over fast menu reading, as only the form with [3] is parsed for
    // folder numbers.
    const std::string command = folders                             ? "g MenuRoot[3]"
                                : port.Settings().fastMenuReading ? "g MenuRoot[1]"
                                                                   : "g MenuRoot";
    const std::optional<std::string> reply = ReadMenuReply(port, command, reload, progress);
    // A reply that reaches the limit may have been cut off, and its missing lines would look like
    // groups the relay does not have.
    if (!reply.has_value() || reply->size() >= kMenuReplyLimit)
        return 0;

    std::vector<std::string_view> lines = SplitLines(*reply);
    std::erase_if(lines, [](std::string_view line) { return line.empty(); });
    if (progress != nullptr) {
        progress->SetRange(0, static_cast<int>(lines.size()));
        progress->SetStep(1);
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int m = static_cast<int>(i);
        const std::optional<MenuLine> line = ParseMenuLine(lines[i], folders);
        if (!line.has_value())
            return std::nullopt;
        if (line->folderSeen)
            m_folderView = true;
        // The first two lines are read at once in any case, all lines when the read is not lazy,
        // and item tables during a reload. ReadGroupFromDevice looks at this only for item tables;
        // here it also decides whether a new group is flagged as not yet read.
        const bool readNow = (reload && line->type == kGroupTypeItemTable) || m < 2 || !lazy;
        CParamGroup* made = nullptr;
        // A group counts as the same only when both name and type agree; one whose type has
        // changed is read as a new group.
        if (reload && FindGroupKeyed(line->name, line->type) != nullptr) {
            KeepOnReload(*line, m, progress);
        } else {
            made = ReadGroupFromDevice(&port, line->folder, line->name, line->title, line->type, readNow, m, progress);
            if (made == nullptr)
                return 0;
            // Inserting shifts the groups behind it, and KeepOnReload relies on their stored
            // indices for the following lines.
            RenumberGroups();
            // DrawGroup finds this flag when the group is to be shown and asks the view to have it
            // read.
            if (reload && !readNow)
                made->SetNotYetRead(true);
        }
        if (progress != nullptr)
            progress->StepIt();
        if (made != nullptr && m == 0 && made->GetGroupType() == kGroupTypeItemTable &&
            !ReadIdentification(&port, progress))
            return 0;
        if (progress != nullptr && progress->IsCancelled())
            return 0;
    }
    if (folders && m_folderView)
        shell::IFrameServices::Current().SelectGroupFolder(1);
    return 1;
}

// A single reply is enough when the port verifies checksums or is in SPA-bus mode; otherwise two
// passes in a row must agree. Nothing is returned after a failed transaction, unless read errors
// are ignored and the port is not cancelled, or when kMaxMenuPasses passes brought no agreement.
std::optional<std::string> CDevice::ReadMenuReply(CComPort& port, const std::string& command, bool reload,
                                                  CProgressLogDlg* progress)
{
    // Two replies in turn: the menu is taken when two passes in a row agree.
    std::array<std::string, 2> replies;
    // Index of the buffer for the next pass. Pass 1 fills 0, pass 2 fills 1 and pass 3 overwrites
    // 0, so the comparison is always between the latest two replies.
    std::size_t current = 0;
    for (int pass = 1;; ++pass) {
        if (pass > kMaxMenuPasses) {
            // A relay whose menu never agrees would otherwise be asked for ever.
            Log(progress, std::string(LogText(progress, "ERROR: THE MENU DIFFERS IN EVERY READ",
                                              "VIRHE: PÄÄMENU MUUTTUU JOKA LUKUKERRALLA")));
            return std::nullopt;
        }
        Log(progress, "MENU (" + std::to_string(pass) + ")");
        std::string& reply = replies[current];
        const int result = port.Transact(command, &reply, kStandardPrompt, true, progress, kMenuReplyLimit + 1,
                                         ReplyCheck(CReplyCheck::IsMenu));
        if (!Succeeded(result)) {
            if (port.IsCancelled() || !port.Settings().ignoreReadErrors)
                return std::nullopt;
            port.ResetErrorFlags();
            if (port.IsChecksumVerified() || port.IsSpaBusMode())
                return reply;
        }
        // Such a reply is not accepted on its checksum: the login comes first and then another
        // pass, unless the pass before brought the very same text.
        if (reload && progress != nullptr && reply.find(kTooOld) != std::string::npos) {
            Log(progress, "Too old setting tool ???");
            port.Login(std::nullopt, progress);
        } else {
            // Whole tenths of a kilobyte, cut and not rounded: 2600 bytes give 26000 / 1024 = 25,
            // shown as 2.5.
            const std::size_t tenths = reply.size() * 10 / 1024;
            Log(progress, "(" + std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " kbytes)");
            if (port.IsChecksumVerified() || port.IsSpaBusMode())
                return reply;
        }
        if (replies[0] == replies[1])
            return reply;
        current = 1 - current;
    }
}

// With folders, "5 F2 Name My title" gives type 5, folder 2, name "Name" and title "My title".
// Without them "F2" would be taken as the name and the rest as the title.
std::optional<CDevice::MenuLine> CDevice::ParseMenuLine(std::string_view line, bool folders)
{
    MenuLine out;
    if (line.empty() || !IsDigit(line.front())) {
        // Under folder view each line must begin with its type number; giving up here makes
        // ReadMenu start again without folders.
        if (folders)
            return std::nullopt;
        // "%s %[^\r\n]": a word, then the rest after the white space that follows it.
        std::size_t pos = 0;
        out.name = NextWord(line, pos, " \t");
        const std::size_t title = line.find_first_not_of(" \t", pos);
        if (title != std::string_view::npos)
            out.title = line.substr(title);
        return out;
    }
    std::size_t pos = 0;
    int64_t type = 0;
    // The value is held at INT32_MAX after each digit, so a number of any length neither overflows
    // the 64-bit sum nor the later cast.
    for (; pos < line.size() && IsDigit(line[pos]); ++pos)
        type = std::min<int64_t>(type * 10 + (line[pos] - '0'), INT32_MAX);
    out.type = static_cast<int32_t>(type);
    std::string_view word = NextWord(line, pos, " ");
    if (folders) {
        // A word that is no folder is kept as the name, and the line's folder stays 0.
        if (const std::optional<int32_t> folder = FolderWord(word)) {
            out.folder = *folder;
            out.folderSeen = true;
            word = NextWord(line, pos, " ");
        }
    }
    out.name = word;
    // The title is the rest of the line after the blank behind the name.
    if (pos < line.size())
        out.title = line.substr(pos + 1);
    return out;
}

// The caller must have found a group with this name and type already, as `kept` is used without a
// test.
void CDevice::KeepOnReload(const MenuLine& line, int position, CProgressLogDlg* progress)
{
    const CParamGroup* kept = FindGroupKeyed(line.name, line.type);
    const int at = kept->GetIndex();
    // The groups between the line's place and the kept group are no longer in the menu.
    for (int pass = position; pass < at; ++pass) {
        // Always looks at `position` and not at `pass`, because each removal moves the next group
        // into that place. With the line at 3 and the kept group at 5, the former groups 3 and 4
        // are both removed from place 3.
        const CParamGroup* gone = GetGroup(position);
        const std::size_t titleBytes = gone->GetDescription().size();
        if (titleBytes < 1 || titleBytes > kTitleLongest)
            continue;
        Log(progress, "-" + gone->GetDescription());
        RemoveGroupAt(position);
    }
    RenumberGroups();
}

std::unique_ptr<CParamGroup> CDevice::MakeGroup(int32_t type, CProgressLogDlg* progress) const
{
    if (std::unique_ptr<CParamGroup> made = CGroupTypeRegistry::Instance().MakeForType(type))
        return made;
    if (const std::optional<std::string_view> className = CGroupTypeRegistry::SubclassOf(type)) {
        // Until its class is built, the group is read and shown as a plain one of its type.
        Log(progress, std::string(LogText(progress, "Group type ", "Ryhmätyyppiä ")) + std::to_string(type) + " (" +
                          std::string(*className) +
                          std::string(LogText(progress, ") is not supported yet: read as a plain group",
                                              ") ei vielä tueta: luetaan tavallisena ryhmänä")));
        auto standIn = std::make_unique<CParamGroup>();
        standIn->SetStandIn(true);
        return standIn;
    }
    return std::make_unique<CParamGroup>();
}

// The report itself questions the relay and marks the port as failed, so it is made only while the
// port has no error and is not cancelled.
void CDevice::ReportUnlessSilent(CComPort& port, CProgressLogDlg* progress, std::string_view problem)
{
    if (!port.HasError() && !port.IsCancelled())
        LogCommProblem(&port, progress, problem);
}

// A plain group is made first to hold the name, folder and title and, for most types, to learn the
// real type from the relay. If that type has a class of its own, a second group takes its place
// and reads the info again. The model's list is touched only at the end, so a null result leaves
// it as it was. The list owns the group; the pointer returned does not.
CParamGroup* CDevice::ReadGroupFromDevice(CComPort* port, int32_t folder, std::string_view name,
                                          std::string_view title, int32_t type, bool readNow, int position,
                                          CProgressLogDlg* progress)
{
    if (port == nullptr)
        return nullptr;
    std::unique_ptr<CParamGroup> group = MakeGroup(kGroupTypePlain, nullptr);
    if (name.size() >= kGroupNameRoom) {
        ShowModelMessage("Too long ID(6)");
        // The emptied name fails the test below, so a name that is too long ends in a null result
        // and not in a shortened name.
        name = {};
    }
    group->SetName(TrimmedName(name));
    group->SetDevice(this);
    group->SetFolder(folder);
    // A title that is too long is dropped altogether, not cut.
    group->SetDescription(title.size() < kTitleRoom ? title : std::string_view());
    const std::string& groupName = group->GetName();
    // The outer blanks are already trimmed, so a blank found here lies inside the name. Refusing
    // the name ends the whole menu read, since ReadMenuOnce gives 0 for a null group.
    if (groupName.empty() || groupName.size() > kGroupNameRoom || groupName.find("!! ") != std::string::npos ||
        groupName.find(' ') != std::string::npos) {
        ReportUnlessSilent(*port, progress, groupName);
        return nullptr;
    }
    Log(progress, std::string(LogText(progress, "READING ", "LUETAAN ")) + groupName + " ...");

    // Decides whether a special class is needed: the menu's type for item tables and groups read
    // later, plain for kGroupTypePlainReadNow, and otherwise the type the group holds after its
    // info was read.
    int32_t subclassType = type;
    bool read = true;
    if (type == kGroupTypePlainReadNow) {
        group->SetGroupType(kGroupTypePlain);
        read = group->ReadInfo(port, progress, false) != 0;
        subclassType = kGroupTypePlain;
    } else if (type == kGroupTypeItemTable) {
        group->SetGroupType(kGroupTypeItemTable);
        if (readNow)
            read = group->ReadItemTable(port, progress, true) != 0;
    } else if (!IsGroupReadLater(type)) {
        read = group->ReadInfo(port, progress, false) != 0;
        subclassType = group->GetGroupType();
    }
    // Must come before the test of HasFailed, because it clears the flags which that test would
    // find.
    if (ForgiveReadErrors(*port))
        read = true;
    if (!read || port->HasFailed()) {
        ReportUnlessSilent(*port, progress, groupName);
        return nullptr;
    }
    if (progress != nullptr && progress->IsCancelled())
        return nullptr;

    if (CGroupTypeRegistry::SubclassOf(subclassType).has_value()) {
        std::unique_ptr<CParamGroup> special = MakeGroup(subclassType, progress);
        if (groupName.size() < kGroupNameRoom) {
            special->SetName(groupName);
        } else {
            ShowModelMessage("Too long ID(7)");
        }
        special->SetGroupType(subclassType);
        special->SetFolder(folder);
        // Taken from the first group and not from `title`, so that what that group holds after its
        // read is carried over.
        special->SetDescription(group->GetDescription());
        special->SetDevice(this);
        // The first group is destroyed here and `groupName` may refer to its name, so from now on
        // the name is asked of the new group.
        group = std::move(special);
        if ((group->ReadInfo(port, progress, true) == 0 || port->HasFailed()) && !ForgiveReadErrors(*port)) {
            ReportUnlessSilent(*port, progress, group->GetName());
            return nullptr;
        }
    }
    CParamGroup* inserted = InsertGroup(std::move(group), position);
    if (progress != nullptr)
        progress->AddStatusLine(ProgressStatus::kOk);
    return inserted;
}

// A result of 1 does not prove a good read: after a communication failure it is 1 as well, and the
// port's flags tell the difference. 0 stands for a missing or just drawn group, a cancel, or a
// reading step that gave nothing.
int CDevice::ReadGroupInfo(CComPort* port, int position, CProgressLogDlg* progress)
{
    CParamGroup* group = GetGroup(position);
    if (group == nullptr || group->IsDrawing())
        return 0;
    if (port != nullptr && port->IsCancelled()) {
        if (progress != nullptr)
            progress->AddStatusLine(ProgressStatus::kCancelled);
        return 0;
    }
    if (group->GetGroupType() != kGroupTypeItemTable) {
        if (!group->GetDescription().empty() && progress != nullptr) {
            progress->AddLine(" ___________________________________________");
            progress->AddLine("/     " + group->GetDescription() + ":");
        }
        if (progress != nullptr)
            progress->SetStep(1);
        if (!group->ReadParamInfos(port, progress))
            return 0;
        if (port == nullptr)
            return 0;
        if (port->IsCancelled()) {
            if (progress != nullptr)
                progress->AddStatusLine(ProgressStatus::kCancelled);
            return 0;
        }
        const bool ignore = port->Settings().ignoreReadErrors;
        if (port->HasFailed()) {
            LogCommProblem(port, progress, port->GetLastCommand());
            if (!ignore)
                return 1;
        }
        if (IsSilent(*port) && !ignore)
            return 1;
        // Comes after LogCommProblem, which sets the failure flag itself; with read errors
        // ignored, the next group must start with a clean port.
        if (ignore)
            port->ResetErrorFlags();
        // Only the first group holds the identification, so only there does the way lead on to
        // ReadIdentification.
        if (position != 0)
            return 1;
    } else if (position > 0) {
        // An item table that already has items is not read again.
        if (group->GetItemCount() > 0)
            return 1;
        return group->ReadItemTable(port, progress, true);
    }
    return ReadIdentification(port, progress) ? 1 : 0;
}
