// The road of the special groups through the main window against the large station relay, with
// the real worker: connected by the Connect command, each special page opened with the caption's
// folder button and a click on its row in the group list, edited with the mouse on the page (a
// matrix cell, a logic gate added and connected, a mimic symbol dragged and a measurement line
// typed in place, an IEC-103 line and an arc unit through their scripted dialogs), Write Changed,
// the relay's values checked, Compare after a change on the relay's side, Save As, Disconnect,
// the document opened again offline and its pages seen the same. Then the same road with seeded
// faults: every run ends with the relay holding what the program shows as written, or with an
// error the user was shown, and never past its time bound.

#include "MenuWindowFixture.h"
#include "RoadErrors.h"

#include "../DocumentOnlyServices.h"
#include "../../groups/LogicTestSupport.h"
#include "../../groups/MatrixPageFixture.h"

#include "app/application/Morvex3App.h"
#include "app/view/CaptionViewCore.h"
#include "app/view/ParamViewEditor.h"
#include "app/view/ui/CaptionView.h"
#include "app/view/ui/FolderButton.h"
#include "app/view/ui/GroupView.h"
#include "app/view/ui/ParamView.h"
#include "commands/LogicCommands.h"
#include "common/Utf8.h"
#include "groups/ArcUnitDlg.h"
#include "groups/ArcUnitGroup.h"
#include "groups/Iec103DigitalItemDlg.h"
#include "groups/Iec103Group.h"
#include "groups/LogicGroup.h"
#include "groups/MimicGroup.h"
#include "groups/OutputMatrixGroup.h"
#include "model/CompareResultGroup.h"
#include "model/Device.h"
#include "platform/RecordingCanvas.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

#include <cstdio>
#include <map>
#include <optional>
#include <set>

namespace {

// The special pages of the station relay, each with the kind of page the view routes its mouse by
// (the event log is drawn as plain rows). The type-4 page and the frame-only group take the names
// their info gives them; the frame-only group shares its name with the group it frames, and so
// each page is found by its type.
struct SpecialPage {
    const char* group;
    int32_t type;
    int32_t pageKind;
};
const SpecialPage kPages[] = {
    {"OutputMatrix", kGroupTypeOutputMatrix, kGroupTypeOutputMatrix},
    {"MatrixBits", COutputMatrixGroup::kBitsPageType, COutputMatrixGroup::kBitsPageType},
    {"MatrixSixteen", COutputMatrixGroup::kSixteenPageType, COutputMatrixGroup::kSixteenPageType},
    {"Events", kGroupTypeEventLog, kGroupTypePlain},
    {"PqDiagram", kGroupTypePQDiagram, kGroupTypePQDiagram},
    {"Control", kGroupTypeFrameOnly, kGroupTypeFrameOnly},
    {"Logic", kGroupTypeLogic, kGroupTypeLogic},
    {"Mimic", kGroupTypeMimic, kGroupTypeMimic},
    {"Iec103Map", kGroupTypeIec103, kGroupTypeIec103},
    {"ArcUnits", CArcUnitGroup::kGroupType, CArcUnitGroup::kGroupType},
};

// The groups the road edits; the matrix rows live in the group the matrix pages name.
const char* const kEditedGroups[] = {"OutputMatrix", "Logic", "Mimic", "Iec103Map", "ArcUnits"};

// Changed on the relay's side before the comparison: one line of the mapping and one of the
// mimic's measurement lines. The comparison names those two groups and nothing else.
struct RelaySideChange {
    const char* item;
    size_t element;
    const char* value;
};
const RelaySideChange kRelaySide[] = {
    {"I103Map", 5, "6: F=160 I=147 T=A ASDU=4 D=2/0"},
    {"MimicMeas1", 2, "IL3"},
};
const char* const kComparedGroups[] = {"Iec103Map", "Mimic"};

// The edits made on the pages and what the relay then holds.
constexpr const char* kMappingLine = "003: F=160 I=018 T=D E=--- D=0/3";
constexpr const char* kUnitLine = "1: A=1 W=1.02 H=4 T=0/0 L=1/00 I=1/02 P=3/00 C=LIR SF=0 SL=0 P1=0";
constexpr const char* kTypedMeasurement = "IL2";
constexpr const char* kLogicAfterEdit = " | OR+AND 0/0 m0 (#0,) (#1,); XOR 0/0 m1 inv (#2,#3,)"
                                        " | INVAND 0/50 m0 (#1,) () -> T4 lo6; AND 0/0 m0 (#0,)";

// How a run ended: every step done, or the step it stopped at and what the user was shown.
struct RoadOutcome {
    bool completed = false;
    std::string step;
    std::string shown;
    std::string timing;
    // Values shown as written that the relay does not hold, found when the write ended.
    std::vector<std::string> wrongWrites;
    // The messages the edits showed.
    std::vector<std::string> editMessages;
};

class EndToEndSpecialGroupsThreads : public MenuWindowTest {
protected:
    void SetUp() override
    {
        MenuWindowTest::SetUp();
        EnableFolderView(options);
        app.SetServices(&services);
        frame.SetApplication(&app);
        frame.SetAppServices(&services);
        onPump = [this] { TakeProgressErrors(); };
    }
    void TearDown() override
    {
        if (window && frame.IsConnected())
            Trigger(FrameCmd::kDisconnect);
        MenuWindowTest::TearDown();
        frame.SetApplication(nullptr);
        frame.SetAppServices(nullptr);
    }
    void PrepareRelay(sim::CSimulator& r) override { sim::RegisterLogicCommands(r.Commands(), live); }

    CParamGroup* Group(const std::string& name) { return document.Device().FindGroup(name); }
    CParamView& View() { return *window->ParamView(); }
    QWidget* Page() { return View().viewport(); }

    // A progress window that reports errors stays open for the user: what it said is kept and it
    // is closed as the user would.
    void TakeProgressErrors() { errors.TakeProgressErrors(frame); }
    // What the user was shown of a failure; empty when nothing was shown.
    std::string ShownErrors() const { return errors.Shown(host, frame); }

    // --- The user's hand --------------------------------------------------------------------------

    // The page drawn now, as the window paints it.
    void Paint()
    {
        Page()->repaint();
        QApplication::processEvents();
    }
    // The page scrolled (with its scroll bars) until the page point is in view; its point in the
    // view's window.
    QPoint InView(platform::Point page)
    {
        const auto bring = [](QScrollBar* bar, int at, int extent) {
            if (at - bar->value() < 10 || at - bar->value() >= extent - 10)
                bar->setValue(at - extent / 2);
            return at - bar->value();
        };
        const int x = bring(View().horizontalScrollBar(), page.x, Page()->width());
        const int y = bring(View().verticalScrollBar(), page.y, Page()->height());
        Paint();
        return {x, y};
    }
    void Press(QPoint at) { QTest::mousePress(Page(), Qt::LeftButton, {}, at); }
    void Release(QPoint at)
    {
        QTest::mouseRelease(Page(), Qt::LeftButton, {}, at);
        Paint();
    }
    void Click(QPoint at)
    {
        Press(at);
        Release(at);
    }
    // A move with the left button held, as a drag makes it.
    void DragOver(QPoint at)
    {
        QMouseEvent move(QEvent::MouseMove, QPointF(at), Page()->mapToGlobal(QPointF(at)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Page(), &move);
        Paint();
    }

    // The caption's button of the group's folder clicked, then the group's row in the list (a
    // folded run opens at its first group first, and takes a second click); the group is read
    // when the program has not yet, and its page drawn.
    std::string PickGroup(const std::string& name, uint32_t readMs) { return PickGroup(Group(name), readMs); }
    std::string PickGroup(const SpecialPage& page, uint32_t readMs)
    {
        return PickGroup(document.Device().FindGroupByType(page.type), readMs);
    }
    std::string PickGroup(CParamGroup* group, uint32_t readMs)
    {
        if (group == nullptr)
            return "no group";
        const int index = group->GetIndex();
        bool clicked = false;
        for (CFolderButton* button : window->CaptionView()->findChildren<CFolderButton*>()) {
            if (CCaptionViewCore::FolderOfControl(button->Control()) != group->GetFolder())
                continue;
            if (!button->isEnabled())
                return "its folder's button disabled";
            QTest::mouseClick(button, Qt::LeftButton);
            clicked = true;
            break;
        }
        if (!clicked)
            return "no button for folder " + std::to_string(group->GetFolder());
        CGroupView& list = *window->GroupView();
        for (int clicks = 0; clicks < 2 && document.CurrentGroup() != index; ++clicks) {
            int row = -1;
            for (int r = 0; r < frame.GroupList().RowCount(); ++r) {
                if (frame.GroupList().GroupOfRow(r) <= index)
                    row = r;
            }
            if (row < 0 || row >= list.count())
                return "no row in the list";
            QListWidgetItem* item = list.item(row);
            list.scrollToItem(item);
            QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(item).center());
        }
        if (document.CurrentGroup() != index)
            return "the list shows group " + std::to_string(document.CurrentGroup()) + ", not " + std::to_string(index);
        if (frame.IsConnected())
            WaitFor(readMs, [&] { return !group->IsNotYetRead() || !frame.IsConnected(); });
        View().horizontalScrollBar()->setValue(0);
        View().verticalScrollBar()->setValue(0);
        Paint();
        return group->IsNotYetRead() ? "not read" : "";
    }

    // --- What the pages hold -------------------------------------------------------------------------

    // Every setting of the group that differs from the relay's, and every one still waiting to be
    // written; under the page's lock, as the worker may still be at it. An info text of the logic
    // is linked again, and so marked changed, at every rebuild of the page.
    std::vector<std::string> NotOnRelay(const std::string& name, bool pendingToo = true)
    {
        std::vector<std::string> wrong;
        CParamGroup* group = Group(name);
        if (group == nullptr)
            return {name + " missing"};
        const CParamGroup::PageLock page = WaitForPage(*group);
        for (const auto& item : group->Items()) {
            if (!item->TestWriteFlags(kWriteWritable) || item->TestWriteFlags(kWriteCommand))
                continue;
            if (item->TestWriteFlags(kWriteChanged)) {
                if (pendingToo && !item->GetName().starts_with("LogInfo"))
                    wrong.push_back(item->GetName() + " still changed");
                continue;
            }
            for (int e = 0; e < item->GetElementCount(); ++e) {
                const std::optional<std::string> held = relay->Value(item->GetName(), static_cast<size_t>(e));
                const std::string shown = Utf16ToUtf8(item->GetValue(e));
                if (held && *held != shown)
                    wrong.push_back(item->GetName() + "[" + std::to_string(e) + "] shows \"" + shown +
                                    "\", the relay holds \"" + *held + "\"");
            }
        }
        return wrong;
    }
    std::vector<std::string> NotOnRelay(bool pendingToo = true)
    {
        std::vector<std::string> wrong;
        for (const char* name : kEditedGroups) {
            for (std::string& line : NotOnRelay(name, pendingToo))
                wrong.push_back(std::string(name) + "." + line);
        }
        return wrong;
    }
    bool Pending()
    {
        for (const char* name : kEditedGroups) {
            for (const std::string& line : NotOnRelay(name))
                if (line.ends_with(" still changed"))
                    return true;
        }
        return false;
    }

    // A page as the user sees it: its kind, its values and its drawing.
    struct PageSeen {
        int32_t kind = -1;
        std::map<std::string, std::u16string> values;
        std::string drawn;
    };
    static std::string Differences(const PageSeen& now, const PageSeen& before)
    {
        std::string text;
        if (now.kind != before.kind)
            text += "drawn as kind " + std::to_string(now.kind) + "; ";
        for (const auto& [item, value] : before.values) {
            const auto found = now.values.find(item);
            if (found == now.values.end())
                text += item + " missing; ";
            else if (found->second != value)
                text += item + " \"" + Utf16ToUtf8(found->second) + "\" was \"" + Utf16ToUtf8(value) + "\"; ";
        }
        if (now.drawn != before.drawn)
            text += "drawn otherwise: \"" + now.drawn + "\" was \"" + before.drawn + "\"";
        return text;
    }
    PageSeen Seen(const SpecialPage& shown)
    {
        PageSeen seen;
        CParamGroup* group = document.Device().FindGroupByType(shown.type);
        if (group == nullptr)
            return seen;
        // The pointer moved off the page first: a hovered element is drawn highlighted.
        QMouseEvent away(QEvent::MouseMove, QPointF(1, 1), Page()->mapToGlobal(QPointF(1, 1)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(Page(), &away);
        // A page whose lock is held a moment (a rebuild of its model) is drawn at the next turn.
        QElapsedTimer waited;
        waited.start();
        do {
            platform::CRecordingCanvas dc;
            View().Core().OnDraw(dc);
            seen.drawn = dc.Text();
            if (seen.drawn.find("TextOut") != std::string::npos)
                break;
            platform::PumpFor(50);
        } while (waited.elapsed() < 5000 * kSlowdown);
        seen.kind = View().Core().View().pageKind;
        const CParamGroup::PageLock page = WaitForPage(*group);
        for (const auto& item : group->Items())
            seen.values[item->GetName()] = item->GetValueList().GetText();
        return seen;
    }

    // --- The edits on the pages -----------------------------------------------------------------------

    // A click on the first relay's cell of a row that has none there.
    std::string EditMatrixCell()
    {
        auto* matrix = dynamic_cast<COutputMatrixGroup*>(document.Device().FindGroupByType(kGroupTypeOutputMatrix));
        if (matrix == nullptr || matrix->ColumnPositions().empty() || !matrix->ColumnPositions()[0])
            return "no matrix drawn";
        CParameter* row = nullptr;
        platform::Point cell;
        {
            const CParamGroup::PageLock page = WaitForPage(*matrix);
            for (CParameter* visible : matrix->VisibleRows()) {
                if (RowCentre(*matrix, *visible) != 0 && (visible->GetValueInt(1) & 1) == 0) {
                    row = visible;
                    break;
                }
            }
            if (row == nullptr)
                return "no free cell";
            cell = {*matrix->ColumnPositions()[0], RowCentre(*matrix, *row)};
        }
        Click(InView(cell));
        const CParamGroup::PageLock page = WaitForPage(*matrix);
        if ((row->GetValueInt(1) & 1) != 1 || !row->TestWriteFlags(kWriteChanged))
            return row->GetName() + " not connected";
        return {};
    }

    // A gate added below the last block's gate (the question answered Yes), then a drag from the
    // OR+AND's output end to its input end.
    std::string EditLogic()
    {
        auto* logic = dynamic_cast<CLogicGroup*>(Group("Logic"));
        if (logic == nullptr || logic->BlockCount() < 3)
            return "no logic drawn";
        platform::Point below;
        {
            const CParamGroup::PageLock page = WaitForPage(*logic);
            const CLogicBlock& last = *logic->Block(2);
            below = {(last.rect.left + last.rect.right) / 2, last.Gate(0)->layout.rect.bottom + 80};
        }
        host.Answer({kResultYes});
        Click(InView(below));
        platform::Point from;
        platform::Point to;
        {
            const CParamGroup::PageLock page = WaitForPage(*logic);
            if (logic->Block(2)->Gate(1) == nullptr)
                return "no gate added";
            const CLogicGate& source = *logic->Block(1)->Gate(0);
            const CLogicGate& target = *logic->Block(2)->Gate(1);
            from = {source.layout.outputPoint.x - 5, source.layout.inputOrigin.y};
            to = {target.layout.rect.left + 5, target.layout.inputOrigin.y};
        }
        // Both ends in view at once: the drag stays on the page.
        View().horizontalScrollBar()->setValue(0);
        const QPoint start = InView(from);
        const QPoint end(to.x - View().horizontalScrollBar()->value(), to.y - View().verticalScrollBar()->value());
        Press(start);
        DragOver({(start.x() + end.x()) / 2, end.y()});
        DragOver(end);
        Release(end);
        const CParamGroup::PageLock page = WaitForPage(*logic);
        const std::string shown = DescribeModel(*logic);
        if (!shown.ends_with(kLogicAfterEdit))
            return "shows " + shown;
        return {};
    }

    // The first object of the picture dragged ten display pixels right, then the first measurement
    // line of the panel typed over in the editor that a press there opens.
    std::string EditMimic()
    {
        auto* mimic = dynamic_cast<CMimicGroup*>(Group("Mimic"));
        if (mimic == nullptr)
            return "no mimic";
        platform::Point grab;
        platform::Point measurement;
        int scale = 0;
        int movedFrom = -1;
        mimic->WithModel([&](CMimicGroup::Model& model) {
            CMimicLayout& layout = model.layout;
            scale = layout.scale;
            for (const auto& object : layout.Objects()) {
                if (object == nullptr)
                    continue;
                // A point of the page that hits the object.
                for (int dy = 0; dy < 8 && movedFrom < 0; ++dy) {
                    for (int dx = 0; dx < 8 && movedFrom < 0; ++dx) {
                        const platform::Point p{layout.screenRect.left + (object->x + dx) * scale + scale / 2,
                                                layout.screenRect.top + (object->y + dy) * scale + scale / 2};
                        if (layout.ElementAt(p) == object.get()) {
                            grab = p;
                            movedFrom = object->x;
                        }
                    }
                }
                break;
            }
            const int band = 8 * scale;
            measurement = {layout.screenRect.right + 20, layout.screenRect.top + band * 2 + band / 2};
        });
        if (movedFrom < 0 || scale <= 0)
            return "no object to grab";
        View().horizontalScrollBar()->setValue(0);
        const QPoint start = InView(grab);
        const QPoint end = start + QPoint(10 * scale, 0);
        Press(start);
        DragOver(start + QPoint(5 * scale, 0));
        DragOver(end);
        Release(end);
        bool moved = false;
        mimic->WithModel([&](CMimicGroup::Model& model) {
            for (const auto& object : model.layout.Objects()) {
                if (object != nullptr) {
                    moved = object->x == movedFrom + 10;
                    break;
                }
            }
        });
        if (!moved)
            return "the object stayed";

        const QPoint line = InView(measurement);
        Press(line);
        QLineEdit* box = nullptr;
        for (QLineEdit* edit : View().findChildren<QLineEdit*>())
            box = edit->isVisible() ? edit : box;
        if (box == nullptr)
            return "no editor opened on the measurement line";
        box->selectAll();
        QTest::keyClicks(box, QString::fromLatin1(kTypedMeasurement));
        QTest::keyClick(box, Qt::Key_Return);
        Paint();
        const CParamGroup::PageLock page = WaitForPage(*mimic);
        const CParameter* item = mimic->FindParam("MimicMeas1");
        if (item == nullptr || Utf16ToUtf8(item->GetValue(0)) != kTypedMeasurement)
            return "the measurement line shows " + (item ? Utf16ToUtf8(item->GetValue(0)) : std::string("nothing"));
        return {};
    }

    // The row of the mapping's third line clicked: its dialog unticks the control direction.
    std::string EditMapping()
    {
        auto* mapping = dynamic_cast<CIec103Group*>(Group("Iec103Map"));
        if (mapping == nullptr)
            return "no mapping";
        int line = -1;
        platform::Point at;
        {
            const CParamGroup::PageLock page = WaitForPage(*mapping);
            CTextLines lines = mapping->GetParam(CIec103Group::kMappingItem)->GetValueList();
            for (int i = 0; i < lines.CountLines() && line < 0; ++i)
                line = Utf16ToUtf8(lines.GetLine(i)).starts_with("003:") ? i : -1;
            if (line < 0)
                return "no line 003";
            at = {150, mapping->GetRowTop(line) + 2};
        }
        dialogs.Expect<CIec103DigitalItemDlg>([](CIec103DigitalItemDlg& d) {
            d.UserClick(CIec103DigitalItemDlg::kIdControl);
            d.UserClick(CDialogModel::kIdOk);
        });
        Click(InView(at));
        if (dialogs.PendingScripts() != 0) {
            dialogs.ClearScripts();
            return "no dialog";
        }
        const CParamGroup::PageLock page = WaitForPage(*mapping);
        const std::string shown = Utf16ToUtf8(mapping->GetParam(CIec103Group::kMappingItem)->GetValue(line));
        return shown == kMappingLine ? std::string() : "the line shows " + shown;
    }

    // The first unit's row clicked: its dialog takes the light sensors off group 1.
    std::string EditArcUnit()
    {
        auto* units = dynamic_cast<CArcUnitGroup*>(Group("ArcUnits"));
        if (units == nullptr)
            return "no units";
        platform::Point at;
        {
            const CParamGroup::PageLock page = WaitForPage(*units);
            at = {200, units->GetRowTop(0) + 10};
        }
        dialogs.Expect<CArcUnitDlg>([](CArcUnitDlg& d) {
            d.UserSelect(CArcUnitDlg::kIdGroupL, 0);
            d.UserClick(CDialogModel::kIdOk);
        });
        Click(InView(at));
        if (dialogs.PendingScripts() != 0) {
            dialogs.ClearScripts();
            return "no dialog";
        }
        const CParamGroup::PageLock page = WaitForPage(*units);
        const std::string shown = Utf16ToUtf8(units->GetParam(CArcUnitGroup::kUnitItem)->GetValue(0));
        return shown == kUnitLine ? std::string() : "the unit shows " + shown;
    }

    // --- The road ---------------------------------------------------------------------------------------

    // The rows of the comparison's result after its head.
    std::set<std::string> ComparedRows()
    {
        std::set<std::string> rows;
        CParamGroup* result = document.Device().FindGroupByType(kGroupTypeCompareResult);
        if (result == nullptr)
            return rows;
        bool head = true;
        for (const auto& item : result->Items()) {
            if (!head)
                rows.insert(item->GetDescription());
            head = head && item->GetDescription() != "Parameter";
        }
        return rows;
    }

    // `quick`: Quick Connect reads three groups, the pages are read as they are shown.
    RoadOutcome RunRoad(const std::string& name, uint32_t boundMs, bool quick = false)
    {
        RoadOutcome outcome;
        const auto stop = [&](const std::string& step) {
            outcome.step = step + (frame.IsConnected() ? "" : " (disconnected)");
            outcome.shown = ShownErrors();
            return outcome;
        };
        // In the clock's ticks, which pass four times as fast as the wall clock's.
        const uint32_t stepMs = boundMs;
        QElapsedTimer stepClock;
        stepClock.start();
        const auto mark = [&](const char* step) {
            outcome.timing += std::string(step) + " " + std::to_string(stepClock.restart()) + " ms, ";
        };

        // Connect, at the configurator's level.
        ExpectAccessLevel(u"2222");
        if (!Trigger(quick ? FrameCmd::kQuickConnect : FrameCmd::kConnect) || !frame.IsConnected())
            return stop("connect");
        dialogs.ClearScripts();
        mark("connect");

        // Every special page opened and shown as its kind.
        for (const SpecialPage& page : kPages) {
            if (std::string why = PickGroup(page, stepMs); !why.empty())
                return stop(std::string("open ") + page.group + ": " + why);
            // A draw that finds the worker still holding the page is made again once it lets go.
            const auto shownAsItsKind = [&] {
                Paint();
                return View().Core().View().pageKind == page.pageKind;
            };
            if (!WaitFor(5000 * kSlowdown, shownAsItsKind))
                return stop(std::string("page of ") + page.group + " drawn as kind " +
                            std::to_string(View().Core().View().pageKind));
        }
        mark("open pages");

        // The edits, each on its page.
        const std::pair<const char*, std::string (EndToEndSpecialGroupsThreads::*)()> edits[] = {
            {"OutputMatrix", &EndToEndSpecialGroupsThreads::EditMatrixCell},
            {"Logic", &EndToEndSpecialGroupsThreads::EditLogic},
            {"Mimic", &EndToEndSpecialGroupsThreads::EditMimic},
            {"Iec103Map", &EndToEndSpecialGroupsThreads::EditMapping},
            {"ArcUnits", &EndToEndSpecialGroupsThreads::EditArcUnit},
        };
        for (const auto& [group, edit] : edits) {
            if (std::string why = PickGroup(group, stepMs); !why.empty())
                return stop(std::string("open ") + group + " to edit: " + why);
            if (std::string why = (this->*edit)(); !why.empty())
                return stop(std::string("edit ") + group + ": " + why);
        }
        if (!document.IsModified())
            return stop("edits left the document unmodified");
        // What the edits asked and showed belongs to them; errors are what comes after.
        for (size_t i = errors.messagesBefore; i < host.Messages().size(); ++i)
            outcome.editMessages.push_back(host.Messages()[i].text);
        errors.messagesBefore = host.Messages().size();
        errors.questionsBefore = host.Questions().size();
        mark("edit");

        // Write Changed, until nothing waits or the user was told why not.
        if (!Trigger(FrameCmd::kWriteChanged))
            return stop("write changed disabled");
        WaitFor(stepMs, [&] {
            return (!Pending() && !frame.Progress().IsCreated()) || !frame.IsConnected() || !ShownErrors().empty();
        });
        outcome.wrongWrites = NotOnRelay(false);
        if (Pending() || !frame.IsConnected())
            return stop("write changed");
        if (!outcome.wrongWrites.empty())
            return stop("relay holds the edits");
        mark("write changed");

        // Compare after a change on the relay's side: the result names exactly the changed groups.
        for (const RelaySideChange& change : kRelaySide)
            relay->SetValue(change.item, change.element, change.value);
        if (!Trigger(FrameCmd::kCompare))
            return stop("compare disabled");
        WaitFor(stepMs, [&] { return !ComparedRows().empty() || !ShownErrors().empty(); });
        std::set<std::string> expected;
        for (const char* group : kComparedGroups)
            expected.insert(Group(group)->GetDescription());
        if (const std::set<std::string> rows = ComparedRows(); rows != expected) {
            std::string listed;
            for (const std::string& row : rows)
                listed += "\"" + row + "\" ";
            return stop("compare lists " + listed);
        }
        mark("compare");

        // Save As, Disconnect, and the pages as the document holds them.
        const QString path = temp.File(QString::fromStdString(name) + ".zf2");
        chooser.answers = {path};
        if (!Trigger(FrameCmd::kFileSaveAs) || document.GetPathName() != path || !QFile::exists(path))
            return stop("save as");
        if (!Trigger(FrameCmd::kDisconnect) || frame.IsConnected())
            return stop("disconnect");
        std::map<std::string, PageSeen> before;
        for (const SpecialPage& page : kPages) {
            if (std::string why = PickGroup(page, stepMs); !why.empty())
                return stop(std::string("offline ") + page.group + ": " + why);
            before[page.group] = Seen(page);
        }
        mark("save as and disconnect");

        // Opened again offline: the same pages. A document keeps no password, so the level takes
        // the placeholder.
        ExpectAccessLevel(std::u16string(CAccessState::kPasswordPlaceholder.begin(),
                                         CAccessState::kPasswordPlaceholder.end()));
        chooser.answers = {path};
        if (!Trigger(FrameCmd::kFileOpen) || document.IsEmpty() || document.GetPathName() != path)
            return stop("reopen");
        for (const SpecialPage& page : kPages) {
            if (std::string why = PickGroup(page, stepMs); !why.empty())
                return stop(std::string("reopened ") + page.group + ": " + why);
            if (std::string why = Differences(Seen(page), before[page.group]); !why.empty())
                return stop(std::string("reopened ") + page.group + " differs: " + why);
        }
        mark("reopen");
        outcome.completed = true;
        return outcome;
    }

    void ExpectAccessLevel(std::u16string password)
    {
        dialogs.Expect<CAccessLevelDlg>([password](CAccessLevelDlg& dlg) {
            dlg.UserClick(CAccessLevelDlg::kIdConfigurator);
            dlg.UserType(CAccessLevelDlg::kIdPassword, password);
            dlg.UserClick(CAccessLevelDlg::kIdApply);
        });
    }

    void OpenWindow()
    {
        window = std::make_unique<CMainFrameWindow>(frame, nullptr, nullptr);
        frame.SetFileChooser(&chooser);
        shell::IFrameServices::SetCurrent(&frame);
        window->resize(1400, 900);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // The run's end as the user sees it and as the relay holds it.
    void ExpectSoundEnd(const RoadOutcome& outcome, qint64 elapsedMs, uint32_t boundMs)
    {
        EXPECT_LT(elapsedMs, boundMs) << "the run took longer than its bound";
        if (!outcome.completed) {
            EXPECT_FALSE(outcome.shown.empty()) << "stopped at " << outcome.step << " without telling the user";
        }
        EXPECT_EQ(outcome.wrongWrites, std::vector<std::string>{}) << "shown as written, not on the relay";
    }

    ProgramOptions options;
    CMorvex3App app{temp.File("bin/Zoltcfg"), {}};
    DocumentOnlyServices services{document};
    std::shared_ptr<sim::CLogicLive> live = std::make_shared<sim::CLogicLive>();
    RoadErrors errors;
};

// The comparison's half-second purge before each of the sixty groups, and the pauses of the
// session, pass four times as fast, as do the program's time-outs.
TEST_F(EndToEndSpecialGroupsThreads, EveryPageEditedWrittenComparedSavedAndReopened)
{
    const platform::ScopedClockSpeed fast(4.0);
    StartRelay("station-large.json");
    UseProgramTimeouts();
    ASSERT_NO_FATAL_FAILURE(OpenWindow());
    const uint32_t boundMs = 60000 * kSlowdown;
    QElapsedTimer clock;
    clock.start();
    const RoadOutcome outcome = RunRoad("special", boundMs);
    const qint64 elapsed = clock.elapsed();
    std::printf("[ road     ] special groups: %s in %lld ms (%s)\n",
                outcome.completed ? "completed" : ("stopped at " + outcome.step).c_str(),
                static_cast<long long>(elapsed), outcome.timing.c_str());
    ASSERT_TRUE(outcome.completed) << "stopped at " << outcome.step << ": " << outcome.shown << "\n" << Log();
    // The relay describes the measurement lines with a range the in-place editor does not know:
    // it says so, and edits the text all the same.
    EXPECT_EQ(outcome.editMessages, std::vector<std::string>{CParamViewEditor::kUnknownRangeText});
    EXPECT_EQ(ShownErrors(), "");
    EXPECT_EQ(errors.progress, std::vector<std::string>{});
    ExpectSoundEnd(outcome, elapsed, boundMs);

    // The relay holds the edits themselves, the relay-side change aside.
    EXPECT_EQ(relay->Value("I103Map", 2), kMappingLine);
    EXPECT_EQ(relay->Value("ArcUnitList", 0), kUnitLine);
    EXPECT_EQ(relay->Value("MimicMeas1", 0), kTypedMeasurement);
    const CParamGroup::PageLock page = WaitForPage(*Group("Logic"));
    EXPECT_EQ(RelayProgramCode(*relay), ProgramCode(*Group("Logic")->GetParam(CLogicGroup::kProgramItem)));
}

// After Quick Connect the groups past the first three are read when they are first shown: the page
// drawn before its group was read asks the worker for it, and the page follows the read.
TEST_F(EndToEndSpecialGroupsThreads, AGroupNotReadAtQuickConnectIsReadWhenItsPageIsShown)
{
    StartRelay("station-large.json");
    ASSERT_NO_FATAL_FAILURE(OpenWindow());
    ExpectAccessLevel(u"2222");
    ASSERT_TRUE(Trigger(FrameCmd::kQuickConnect));
    ASSERT_TRUE(frame.IsConnected()) << Log();
    for (const char* name : {"OutputMatrix", "Clock"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(Group(name)->IsNotYetRead()) << "read at the connect already";
        EXPECT_EQ(PickGroup(name, 20000 * kSlowdown), "") << Log();
    }
    EXPECT_EQ(View().Core().View().pageKind, kGroupTypePlain);
    EXPECT_EQ(ShownErrors(), "");
}

// The seeded faults of one run over TCP: a garbled and a dropped byte in 1 % of the answers each,
// late answers (1 % inside the response time-out, 0.5 % past it) and one cut connection. The relay
// ends its answers with the checksum prompt, by which the program can tell a damaged answer.
class EndToEndSpecialGroupsFaultsThreads : public EndToEndSpecialGroupsThreads {
protected:
    static constexpr uint32_t kRunBoundMs = 60000;

    void StartFaultyRelay(uint32_t seed)
    {
        StartRelay("station-large.json", {}, [](sim::CSimDevice& device) { device.prompt = sim::PromptChecksum::Sum; });
        sim::CFaultPlan& faults = relay->Faults();
        SeedLineFaults(faults, seed);
        // Somewhere between the reads and the write's end. Without it the comparison of the sixty
        // groups under these faults takes one and a half to two minutes, past a test's limit.
        faults.OnCommand(static_cast<int>(300 + seed * 211 % 900), {.kind = sim::FaultKind::CutConnection});
    }

    // Back to a program without a document, a connection or a window, as after the previous
    // run's end.
    void StartNextRun()
    {
        if (window && frame.IsConnected())
            Trigger(FrameCmd::kDisconnect);
        window.reset();
        ASSERT_NO_FATAL_FAILURE(ResetToEmptyProgram());
        chooser.answers.clear();
        errors.StartRun(host);
        ASSERT_NO_FATAL_FAILURE(OpenWindow());
    }

    // One run of the road with the seed's faults, from a program without a document.
    void RunSeed(uint32_t seed)
    {
        // The relay's late answers and the program's time-outs pass four times as fast.
        const platform::ScopedClockSpeed fast(4.0);
        ASSERT_NO_FATAL_FAILURE(StartNextRun());
        StartFaultyRelay(seed);
        // The user retries a read that failed, a few times in a run.
        host.Answer({kResultYes, kResultYes, kResultYes});
        const uint32_t boundMs = kRunBoundMs * kSlowdown;
        QElapsedTimer clock;
        clock.start();
        const RoadOutcome outcome = RunRoad("faults-" + std::to_string(seed), boundMs, true);
        if (frame.IsConnected())
            Trigger(FrameCmd::kDisconnect);
        const qint64 elapsed = clock.elapsed();
        ExpectSoundEnd(outcome, elapsed, boundMs);
        const std::string ending = outcome.completed       ? "correct"
                                   : !outcome.shown.empty() ? "clear error at " + outcome.step
                                                            : "no message at " + outcome.step;
        std::printf("[ faults   ] special groups, seed %u: %s in %lld ms%s%s\n", seed, ending.c_str(),
                    static_cast<long long>(elapsed), outcome.completed ? "" : ": ", outcome.shown.c_str());
        std::fflush(stdout);
    }
};

// One seed a test: a run takes up to half a minute, most of it the relay's late answers and the
// program's retries.
class EndToEndSpecialGroupsFaultsThreadsSeeds : public EndToEndSpecialGroupsFaultsThreads,
                                                public ::testing::WithParamInterface<uint32_t> {};

TEST_P(EndToEndSpecialGroupsFaultsThreadsSeeds, SeededFaultsEndCorrectOrWithAClearError)
{
    RunSeed(GetParam());
}

INSTANTIATE_TEST_SUITE_P(EndToEndSpecialGroupsFaultsThreads, EndToEndSpecialGroupsFaultsThreadsSeeds,
                         ::testing::Values(1u, 2u, 3u, 4u, 5u, 6u),
                         [](const auto& info) { return "Seed" + std::to_string(info.param); });

} // namespace
