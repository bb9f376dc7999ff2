// COutputMatrixGroup: the whole matrix in one reply, "g OutputMatrix[1]". Line n of the reply is
// item n of the group; a row's line holds its name, its description and up to 20 hexadecimal
// values, separated by tabs, and any of the three may be a back reference "@k" or "@k" "n"
// digits to the item k positions earlier (its digits replaced by the given ones).

#include "groups/OutputMatrixGroup.h"

#include "comm/ComPort.h"
#include "common/LanguageTable.h"
#include "common/LineTools.h"
#include "common/MessageCatalog.h"
#include "common/ProgressLogDlg.h"
#include "common/Utf8.h"
#include "model/ModelMessage.h"

#include <algorithm>
#include <charconv>

namespace {

// The reader cuts a reply at the limit (less its terminator and the line end after the echo): a
// reply that reaches the offset past which no line is taken may have been cut.
constexpr std::size_t kCutReplySize = COutputMatrixGroup::kBulkLineStartLimit;
// The lines are split within the buffer less its last bytes.
constexpr std::size_t kSplitLimit = 39996;
constexpr MessageCode kUnknownSignalMessage = 36;
// Names listed in the one message of a read, at most.
constexpr std::size_t kListedNames = 20;

// "@" and a digit: the field is meant as a reference, whether or not it resolves.
bool LooksLikeReference(std::string_view field)
{
    return field.size() >= 2 && field[0] == '@' && field[1] >= '0' && field[1] <= '9';
}

std::vector<std::string_view> TabFields(std::string_view text)
{
    std::vector<std::string_view> fields;
    for (;;) {
        const std::size_t tab = text.find('\t');
        fields.push_back(text.substr(0, tab));
        if (tab == std::string_view::npos)
            return fields;
        text.remove_prefix(tab + 1);
    }
}

std::optional<uint32_t> HexNumber(std::string_view field)
{
    while (!field.empty() && (field.front() == ' '))
        field.remove_prefix(1);
    uint32_t value = 0;
    const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value, 16);
    if (ec != std::errc() || end == field.data())
        return std::nullopt;
    return value;
}

} // namespace

struct COutputMatrixGroup::BulkRead {
    bool readDescriptions = false;
    CParameter* pattern = nullptr;
    std::vector<const CParameter*> applied;
    std::vector<std::string> unknown;
    bool cannotFind = false;
    bool linkedValueError = false;

    bool WasApplied(const CParameter* item) const
    {
        return std::find(applied.begin(), applied.end(), item) != applied.end();
    }
};

CParameter* COutputMatrixGroup::ResolveFromRead(std::string_view text, std::string& digits, int line,
                                                const BulkRead& read, bool& stale) const
{
    CParameter* item = ResolveItemRef(text, digits, line);
    // A row this read skipped holds old data: it is no source for another row, which is then
    // read on its own as well.
    stale = item != nullptr && item->IsOmcItem() && !read.WasApplied(item);
    return stale ? nullptr : item;
}

CParameter* COutputMatrixGroup::FindBulkItem(std::string_view field, int line, BulkRead& read)
{
    if (CParameter* item = FindParam(field))
        return item;
    std::string digits;
    CParameter* referenced = ResolveItemRef(field, digits, line);
    if (referenced == nullptr) {
        read.unknown.emplace_back(field);
        return nullptr;
    }
    std::string name;
    ApplyRefDigits(name, referenced->GetName(), digits);
    if (CParameter* item = FindParam(name))
        return item;
    read.cannotFind = true;
    read.unknown.push_back(name);
    return nullptr;
}

COutputMatrixGroup::LineResult COutputMatrixGroup::ApplyBulkLine(std::string_view text, int line, BulkRead& read)
{
    const std::vector<std::string_view> fields = TabFields(text);
    if (fields.size() < 3)
        return LineResult::BadFormat;
    CParameter* item = FindBulkItem(fields[0], line, read);
    if (item == nullptr)
        return LineResult::Skipped;

    // Everything is worked out before the item changes, so that a row whose references fail
    // keeps what it held and is read on its own.
    std::string description;
    const std::string_view textField = fields[1];
    if (textField.size() > kLongestBulkText) {
        description.clear();
    } else if (LooksLikeReference(textField)) {
        std::string digits;
        bool stale = false;
        const CParameter* source = ResolveFromRead(textField, digits, line, read, stale);
        if (source == nullptr)
            return LineResult::Skipped;
        ApplyRefDigits(description, source->GetDescription(), digits);
    } else {
        description = std::string(textField);
    }

    const std::string_view values = text.substr(fields[0].size() + fields[1].size() + 2);
    const CParameter* valueSource = nullptr;
    if (LooksLikeReference(values)) {
        std::string digits;
        bool stale = false;
        valueSource = ResolveFromRead(values, digits, line, read, stale);
        if (valueSource == nullptr) {
            read.linkedValueError = read.linkedValueError || !stale;
            return LineResult::Skipped;
        }
    }

    item->SetDescription(description);
    if (read.readDescriptions && read.pattern != nullptr) {
        item->SetLength(read.pattern->GetLength());
        item->GetFormatText().Assign(read.pattern->GetFormatText());
        item->SetAccessText(read.pattern->GetAccessText());
        item->SetUnit({});
        item->ResetFlags();
    }
    if (valueSource != nullptr) {
        item->GetValueList().Assign(valueSource->GetValueList());
    } else {
        const std::vector<std::string_view> numbers = TabFields(values);
        for (std::size_t i = 0; i < numbers.size() && i < static_cast<std::size_t>(kBulkMaxValues); ++i) {
            const std::optional<uint32_t> number = HexNumber(numbers[i]);
            if (!number)
                break;
            item->SetValueInt(static_cast<int>(i), static_cast<int32_t>(*number));
        }
    }
    item->FindEnumIndex(0);
    item->GetDeviceValueList().Assign(item->GetValueList());
    item->ParseTypeKeyword();
    item->PropagateToLinked(-1);
    read.applied.push_back(item);
    return LineResult::Applied;
}

void COutputMatrixGroup::ReportUnknownNames(const BulkRead& read)
{
    if (read.cannotFind)
        ShowModelMessage("Cannot find signal");
    if (read.linkedValueError)
        ShowModelMessage("Linked value error");
    if (read.unknown.empty())
        return;
    MessageBoxContent content = MessageByCode(kUnknownSignalMessage, 0, {}, CLanguageTable::Current());
    std::string names;
    for (std::size_t i = 0; i < read.unknown.size() && i < kListedNames; ++i)
        names += (i == 0 ? "" : ", ") + read.unknown[i];
    if (read.unknown.size() > kListedNames)
        names += ", ...";
    content.lines[2] = Utf8ToUtf16(names);
    IHost::Current().AskQuestion(content);
}

int COutputMatrixGroup::ReadOutputMatrix(CComPort* port, CProgressLogDlg* progress, bool readDescriptions,
                                         bool onlyIfUnchanged)
{
    m_missedRows.clear();
    m_unknownNames.clear();
    if (port == nullptr || !port->IsMultiSetSupported() || GetName() != kBulkGroupName)
        return 0;
    std::string reply;
    // The window shows how long the long reply takes.
    if (progress != nullptr)
        progress->SetWaitDisplay(true);
    const int read = port->GetItem(kBulkItemName, reply, kBulkReadLimit, progress);
    if (progress != nullptr)
        progress->SetWaitDisplay(false);
    if (read != 1)
        return 0;
    // A reply cut at the limit would leave the rows past the cut as they were while the read
    // reported them read: the rows are then read one by one instead.
    if (reply.size() >= kCutReplySize) {
        if (progress != nullptr)
            progress->AddLine("OutputMatrix[1]: reply too long, reading the items one by one");
        return 0;
    }
    return ApplyOutputMatrix(port, progress, reply, readDescriptions, onlyIfUnchanged);
}

int COutputMatrixGroup::ApplyOutputMatrix(CComPort* port, CProgressLogDlg* progress, std::string_view reply,
                                          bool readDescriptions, bool onlyIfUnchanged)
{
    m_missedRows.clear();
    m_unknownNames.clear();
    const std::string_view text = reply.substr(0, std::min(reply.size(), kSplitLimit));
    const std::vector<std::string_view> lines = SplitLines(text);
    if (static_cast<int>(lines.size()) < kBulkMinimumLines || FindFirstConnection() < 0 ||
        (onlyIfUnchanged && HasChanges()))
        return 0;

    BulkRead read;
    read.readDescriptions = readDescriptions;
    if (readDescriptions) {
        read.pattern = GetParam(FindFirstConnection());
        if (!read.pattern->ReadInfo(port, kDescribeMask, progress))
            return 0;
    }
    int result = 1;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const std::string_view line = lines[n];
        if (line.empty() || static_cast<std::size_t>(line.data() - text.data()) >= kBulkLineStartLimit)
            break;
        if (!line.starts_with(kRowPrefix) && !line.starts_with('@'))
            continue;
        if (ApplyBulkLine(line, static_cast<int>(n), read) == LineResult::BadFormat) {
            result = 0;
            break;
        }
    }
    ReportUnknownNames(read);
    m_unknownNames = read.unknown;
    if (result == 0)
        return 0;
    for (CParameter* row : ConnectionRows()) {
        if (!read.WasApplied(row))
            m_missedRows.push_back(row);
    }
    if (readDescriptions)
        InitParamInfos(progress);
    return 1;
}
