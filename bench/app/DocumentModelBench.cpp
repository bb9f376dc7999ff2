// Loads and saves a settings document of nearly the largest size a document may have (20 MiB)
// through the device model, as opening and saving a document do: every record becomes a group or
// an item of the model, and the model writes every record back. The yardstick is the plain loop
// that splits the same bytes into lines and joins them again; the goal is at least half its speed.
//
//   bench_app    the model and the line loop side by side, with the ratios

#include "../shell/LineLoop.h"

#include "app/document/Morvex3Doc.h"
#include "model/ParamGroup.h"
#include "shell/SettingsTextFile.h"

#include <QBuffer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kRuns = 7;
constexpr int kItemsPerGroup = 30;

// The identification group that saving reads the device's names from.
void AddIdentification(CDevice& device)
{
    auto ident = std::make_unique<CParamGroup>();
    ident->SetName("Ident");
    ident->SetDescription("Identification");
    CParamGroup* group = device.AddGroup(std::move(ident));
    const std::pair<const char*, const char16_t*> items[] = {
        {"DevName", u"Feeder protection relay"}, {"DevType", u"ZF-400"}, {"SerNo", u"123456"},
        {"2", u""}, {"Password", u"****"}, {"3", u""}, {"MainLoc", u"Substation H\u00E4rn\u00F6sand"},
        {"SubLoc", u"Bay 12"}, {"CustName", u"Incomer [north]"},
    };
    for (const auto& [name, value] : items)
        group->AddNamedItem(name)->SetValue(0, value);
}

void AddItem(CParamGroup& group, const std::string& groupName, int i)
{
    const std::string n = std::to_string(i);
    CParameter* item = group.AddNamedItem(groupName + "_Item" + n);
    item->SetUnit(i % 3 == 0 ? "\u00B0C" : "xIn");
    item->SetLength(1 + i % 8);
    item->SetLabel("I>" + n);
    item->SetDescription(i % 5 == 0 ? "L\u00E4mp\u00F6tila-anturin raja " + n : "Start current of the stage " + n);
    item->SetAccessText("rw");
    item->SetReadFlags(0x7FF);
    item->SetWriteFlags(0x17D);
    const bool choice = i % 4 == 1;
    item->GetFormatText().SetText(choice ? u"Definite time|Normal inverse|Very inverse|Extremely inverse"
                                         : u"0.05...40.00");
    item->SetTypeKeyword(choice ? "CHOICE" : "FLOAT");
    std::u16string values;
    for (int e = 0; e < 1 + i % 8; ++e) {
        const std::string element = e == 3 ? std::string() : std::to_string(e) + "." + n;
        values += (e ? u"\r\n" : u"") + std::u16string(element.begin(), element.end());
    }
    item->GetValueList().SetText(values);
    item->GetDeviceValueList().SetText(values);
}

// A relay of many groups of items of every kind, up to the document size wanted.
void FillModel(CDevice& device, std::size_t groups)
{
    AddIdentification(device);
    for (std::size_t g = 0; g < groups; ++g) {
        const std::string name = "Stage" + std::to_string(g);
        auto made = std::make_unique<CParamGroup>();
        made->SetName(name);
        made->SetLength(4);
        made->SetAccessText("rw");
        made->SetDescription("Overcurrent stage " + std::to_string(g) + " (I>)");
        made->SetFolder(1 + int(g % 7));
        made->GetValueList().SetText(u"1\r\n0\r\n1\r\n1");
        made->SetSelected(true);
        CParamGroup* group = device.AddGroup(std::move(made));
        for (int i = 0; i < kItemsPerGroup; ++i)
            AddItem(*group, name, i);
    }
}

QByteArray Save(CMorvex3Doc& doc)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    CSettingsTextFile file(buffer);
    doc.WriteSettingsDocument(file, nullptr);
    return bytes;
}

// What opening does with the records, without the access-level question at the end.
bool Load(CMorvex3Doc& doc, QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    CSettingsTextFile file(buffer);
    return doc.LoadModelRecords(file, nullptr);
}

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// The best of the runs: on a shared machine the others' load only ever adds time.
double Best(const std::vector<double>& values)
{
    return *std::min_element(values.begin(), values.end());
}

} // namespace

int main()
{
    CMorvex3Doc doc;
    // About 11.8 KiB a group: enough groups to come just below the largest document.
    FillModel(doc.Device(), 1725);
    const QByteArray bytes = Save(doc);
    if (bytes.size() > qsizetype(CSettingsTextFile::kMaxFileSize)) {
        std::printf("the generated document is larger than a document may be (%lld bytes)\n",
                    static_cast<long long>(bytes.size()));
        return 2;
    }
    std::vector<double> linesLoad, linesSave, modelLoad, modelSave;
    bool same = true;
    std::size_t lineCount = 0;
    for (int run = 0; run < kRuns; ++run) {
        Clock::time_point start = Clock::now();
        const std::vector<std::string> lines = SplitLines(bytes);
        Clock::time_point split = Clock::now();
        const QByteArray joined = JoinLines(lines);
        Clock::time_point end = Clock::now();
        lineCount = lines.size();
        linesLoad.push_back(Milliseconds(split - start));
        linesSave.push_back(Milliseconds(end - split));
        same = same && joined == bytes;

        doc.Device().Clear();
        start = Clock::now();
        if (!Load(doc, bytes)) {
            std::printf("the document did not load\n");
            return 2;
        }
        split = Clock::now();
        const QByteArray saved = Save(doc);
        end = Clock::now();
        modelLoad.push_back(Milliseconds(split - start));
        modelSave.push_back(Milliseconds(end - split));
        same = same && saved == bytes;
    }
    const double ll = Best(linesLoad), ls = Best(linesSave), ml = Best(modelLoad), ms = Best(modelSave);
    std::printf("document: %.2f MiB, %zu lines, %d groups; best of %d runs\n", double(bytes.size()) / (1024 * 1024),
                lineCount, doc.Device().GetGroupCount(), kRuns);
    std::printf("plain line loop:    load %7.1f ms  save %7.1f ms  both %7.1f ms\n", ll, ls, ll + ls);
    std::printf("through the model:  load %7.1f ms  save %7.1f ms  both %7.1f ms\n", ml, ms, ml + ms);
    std::printf("speed against the line loop: load %.2f  save %.2f  both %.2f  (goal: at least 0.50)\n", ll / ml,
                ls / ms, (ll + ls) / (ml + ms));
    if (!same) {
        std::printf("a saved copy differs from the document\n");
        return 1;
    }
    return 0;
}
