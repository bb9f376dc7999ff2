// How long writing changed settings takes against how long its bytes need on the line. The model of
// the large fixture relay is read first on an unpaced line; then a realistic set of items is edited
// and the line is paced at the rate, and every group is written in the changed-settings mode with a
// change log and a progress window, as the write commands do (each written group is read back
// afterwards). Two sets: one value in every group, and every writable item of the four groups with
// the most of them. Printed as the model read prints its figures; afterwards the relay's values are
// compared with the edits, the change log's lines counted, and a run that wrote a wrong value, or
// missed one, fails.
//
//   bench_model write [RATE] [--rates 9600,38400,115200] [--line tcp|pty] [--delay MS] [--fixture FILE]

#include "WriteChangedBench.h"

#include "BenchLine.h"

#include "comm/AccessState.h"
#include "common/ProgressLogDlg.h"
#include "common/Utf8.h"
#include "model/ChangeLog.h"
#include "model/Device.h"
#include "model/ParamGroup.h"

#include "../../tests/model/WholeModelRead.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr const char* kUsage =
    "usage: bench_model write [RATE] [--rates R,R,...] [--line tcp|pty] [--delay MS] [--fixture FILE]";
constexpr std::size_t kFullGroups = 4;
// A frame-only group shows items of other groups and is never written itself.
constexpr int32_t kFrameOnlyType = 19;
// The fixture relay's operator password.
constexpr std::string_view kOperatorPassword = "1111";

struct Change {
    CParameter* item = nullptr;
    std::string value; // of element 0
};

enum class ChangeSet { OneInEveryGroup, WholeGroups };

// A value the relay takes for element 0 that differs from the one it holds: the next choice of an
// ENUM, one step of the last decimal of a RANGE value, another text of a STRING. None for anything
// else and for the items that log in or set the access level.
std::optional<std::string> OtherValue(const sim::CSimDevice& relay, const sim::CSimItem& item)
{
    if (item.values.empty() || !item.range || item.name == relay.levelItem ||
        std::find(relay.passwordItems.begin(), relay.passwordItems.end(), item.name) != relay.passwordItems.end())
        return std::nullopt;
    const std::string& now = item.values[0];
    const std::string type = item.TypeKeyword();
    std::string other;
    if (type == "ENUM") {
        const std::vector<std::string> choices = item.Choices();
        const auto at = std::find(choices.begin(), choices.end(), now);
        if (choices.size() < 2 || at == choices.end())
            return std::nullopt;
        other = std::next(at) == choices.end() ? choices.front() : *std::next(at);
    } else if (type == "RANGE") {
        const std::size_t point = now.find('.');
        const int decimals = point == std::string::npos ? 0 : static_cast<int>(now.size() - point - 1);
        const double step = std::pow(10.0, -decimals);
        const double value = std::strtod(now.c_str(), nullptr);
        for (const double candidate : {value + step, value - step}) {
            char text[64];
            std::snprintf(text, sizeof text, "%.*f", decimals, candidate);
            if (item.Accepts(text)) {
                other = text;
                break;
            }
        }
    } else if (type == "STRING" && item.length > 4) {
        other = now.size() > 1 && now.back() != 'X' ? now.substr(0, now.size() - 1) + "X" : "Bench";
        other.resize(std::min<std::size_t>(other.size(), static_cast<std::size_t>(item.length - 1)));
    }
    if (other.empty() || other == now || !item.Accepts(other))
        return std::nullopt;
    return other;
}

// The items an operator may write that wait, once edited, for the write of changed settings (the
// others are written as soon as they are edited), that the write does not skip on a condition and
// whose edit changes no condition of another item.
bool IsPlainSetting(const CParamGroup& group, const CParameter& item, const std::set<const CParameter*>& conditions)
{
    const uint32_t mask = CParamGroup::WriteMaskOf(kWriteModeChanged);
    const bool waitsForWrite = ((item.GetWriteAccess() | kWriteChanged) & mask) == mask;
    return !item.IsMarker() && waitsForWrite && !item.TestWriteFlags(kWriteCommand) && !item.IsReadOnly() &&
           item.GetConditionItem() == nullptr && !conditions.contains(&item) && group.IsItemEnabled(item);
}

std::vector<Change> PlanChanges(CDevice& model, const sim::CSimDevice& relay, ChangeSet set)
{
    std::set<const CParameter*> conditions;
    for (const auto& group : model.Groups()) {
        for (const auto& item : group->Items()) {
            if (item->GetConditionItem() != nullptr)
                conditions.insert(item->GetConditionItem());
        }
    }
    // The candidates of each group, every item name once in the whole model (twins are one setting).
    std::set<std::string> taken;
    std::vector<std::vector<Change>> perGroup;
    for (const auto& group : model.Groups()) {
        std::vector<Change>& changes = perGroup.emplace_back();
        if (group->GetGroupType() == kFrameOnlyType)
            continue;
        for (const auto& item : group->Items()) {
            const sim::CSimItem* fixture = relay.FindItem(item->GetName());
            if (fixture == nullptr || taken.contains(item->GetName()) || !IsPlainSetting(*group, *item, conditions))
                continue;
            if (std::optional<std::string> value = OtherValue(relay, *fixture)) {
                changes.push_back({item.get(), std::move(*value)});
                taken.insert(item->GetName());
                if (set == ChangeSet::OneInEveryGroup)
                    break;
            }
        }
    }
    if (set == ChangeSet::WholeGroups) {
        std::stable_sort(perGroup.begin(), perGroup.end(),
                         [](const auto& a, const auto& b) { return a.size() > b.size(); });
        perGroup.resize(std::min(perGroup.size(), kFullGroups));
    }
    std::vector<Change> all;
    for (std::vector<Change>& changes : perGroup)
        all.insert(all.end(), changes.begin(), changes.end());
    return all;
}

// What an editor does with a value the user committed.
void Apply(const Change& change)
{
    change.item->SetValueUtf8(0, change.value);
    change.item->SetWriteFlags(kWriteChanged);
    change.item->ClearReadFlags(kReadSynchronised);
}

int CountLines(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? static_cast<int>(file.readAll().count('\n')) : 0;
}

// The edits the relay does not hold, or that the model does not show as written (still changed, or
// another device value), as "name: what is held != edited value" texts.
std::vector<std::string> WrongValues(const sim::CSimulator& relay, const std::vector<Change>& changes)
{
    std::vector<std::string> wrong;
    for (const Change& change : changes) {
        const std::string& name = change.item->GetName();
        const std::optional<std::string> held = relay.Value(name, 0);
        if (held != change.value)
            wrong.push_back(name + ": relay " + held.value_or("(none)") + " != " + change.value);
        const std::string shown = Utf16ToUtf8(change.item->GetDeviceValue(0));
        if (change.item->TestWriteFlags(kWriteChanged))
            wrong.push_back(name + ": model still changed");
        else if (shown != change.value)
            wrong.push_back(name + ": model " + shown + " != " + change.value);
    }
    return wrong;
}

bool WriteAtRate(const bench::LineOptions& options, uint32_t rate, ChangeSet set)
{
    std::unique_ptr<bench::CBenchLine> line = bench::CBenchLine::Open(options, rate, false);
    if (!line)
        return false;
    CDevice model;
    if (!ReadWholeModel(model, line->Port(), nullptr)) {
        std::fprintf(stderr, "the model does not read\n");
        return false;
    }
    // Connecting leaves the user level; the operator logs in, as the access level dialog does.
    CAccessState::Current().SetOperatorPassword(kOperatorPassword);
    model.SwitchAccessLevel(kAccessOperator, &line->Port());
    const sim::CSimDevice fixture = line->Relay().WithDevice([](const sim::CSimDevice& d) { return d; });
    const std::vector<Change> changes = PlanChanges(model, fixture, set);
    for (const Change& change : changes)
        Apply(change);

    QTemporaryDir folder;
    CChangeLog changeLog(folder.filePath("changes.log"));
    CProgressLogDlg progress;
    progress.Create();
    line->StartPacing(rate, options.delayMs);
    bool written = true;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < model.GetGroupCount(); ++i)
        written = model.WriteGroup(&line->Port(), i, kWriteModeChanged, &changeLog, &progress) && written;
    const double totalS = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const bench::LineFigures figures = line->Finish();

    const std::vector<std::string> wrong = WrongValues(line->Relay(), changes);
    const int logged = CountLines(changeLog.Path());
    const bool ok = written && !changes.empty() && wrong.empty() && progress.GetErrorCount() == 0 &&
                    logged == static_cast<int>(changes.size()) && !changeLog.HasFailed();
    std::string tail = std::to_string(changes.size()) + " items";
    tail += set == ChangeSet::OneInEveryGroup ? ", one a group" : " of " + std::to_string(kFullGroups) + " groups";
    tail += ", " + std::to_string(logged) + " logged";
    if (!ok) {
        tail += " (WRITE FAILED: " + std::to_string(wrong.size()) + " wrong, " +
                std::to_string(progress.GetErrorCount()) + " errors)";
    }
    bench::PrintLineRow(rate, totalS, figures, options.delayMs, tail);
    for (const std::string& text : wrong)
        std::fprintf(stderr, "  %s\n", text.c_str());
    return ok;
}

} // namespace

int RunWriteChangedBench(int argc, char** argv)
{
    bench::LineOptions options;
    if (!bench::ParseLineOptions(argc, argv, 2, options, kUsage))
        return 2;
    bench::PrintLineHeader("write changed", options);
    bool ok = true;
    for (const ChangeSet set : {ChangeSet::OneInEveryGroup, ChangeSet::WholeGroups}) {
        for (const uint32_t rate : options.rates)
            ok = WriteAtRate(options, rate, set) && ok;
    }
    return ok ? 0 : 1;
}
