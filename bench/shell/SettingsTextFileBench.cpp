// Loads and saves a settings document of nearly the largest size a document may have (20 MiB),
// against a plain loop that splits the same bytes into lines and joins them again. Loading reads
// every record and takes its values out, as the model does; saving writes them back. The goal is
// at least half the speed of the line loop.
//
//   bench_shell                    both, side by side, with the ratios
//   bench_shell --write FILE       writes the generated document to FILE
//   bench_shell lines FILE OUT     one load of FILE and save to OUT by the line loop
//   bench_shell document FILE OUT  the same as a document
// The last two let a whole-process timer compare the two on the same file.

#include "LineLoop.h"

#include "shell/SettingsTextFile.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// The same bytes pass through two load and save pairs, SplitLines with JoinLines and LoadDocument
// with SaveDocument, and each pair should give back what it was given. RunBoth generates the
// document, alternates the pairs through TimeOnce and prints their medians; RunOne takes one file
// through one pair and leaves timing to the caller. Between load and save a document is a vector
// of Record, and FieldsOf decides which fields get that far. The process returns 0 for an
// identical copy, 1 for a differing one and 2 for a wrong command line or a file error.
constexpr int kRuns = 7;

// The record's own type is also the index of the first pair in values, which holds the name or
// text given with the type. The other pairs are the non-empty fields from FieldsOf, in the order
// of that list.
struct Record {
    int type;
    std::vector<std::pair<int, std::string>> values;
};

// A relay of many groups, each with items of every kind: numbers with ranges, choice lists,
// multi-line values of many elements (an empty one among them), texts with UTF-8 letters.
QByteArray GenerateDocument()
{
    // The writer fills bytes through buffer, so the group loop below can watch bytes.size() to
    // know when to stop.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    CSettingsTextFile file(buffer);
    file.SetValueUtf8(kDocHeader, " ");
    file.WriteRecord();
    file.SetValueUtf8(kDocDevice, "Feeder protection relay");
    file.SetValueUtf8(kDocDeviceType, "ZF-400");
    file.SetValueUtf8(kDocSerNo, "123456");
    file.SetValueUtf8(kDocMainLocation, "Substation Härnösand");
    file.SetValueUtf8(kDocSubLocation, "Bay 12");
    file.SetValueUtf8(kDocCustomName, "Incomer [north]");
    file.SetValueInt(kDocAccess, 1003);
    file.SetValueInt(kDocGroupCount, 2000);
    file.WriteRecord();
    // The size is tested only between groups, so the last group runs past the target. The 64 KiB
    // held back leave room for that group and for the end record, which keeps the document under
    // the size limit.
    constexpr qsizetype kTarget = qsizetype(CSettingsTextFile::kMaxFileSize) - 64 * 1024;
    for (int g = 0; bytes.size() < kTarget; ++g) {
        const std::string group = "Stage" + std::to_string(g);
        file.SetValueUtf8(kDocGroup, group);
        file.SetValueInt(kDocLength, 4);
        file.SetValueUtf8(kDocAccess, "rw");
        file.SetValueUtf8(kDocDesc, "Overcurrent stage " + std::to_string(g) + " (I>)");
        file.SetValueInt(kDocFolder, 1 + g % 7);
        // Four elements, to agree with the kDocLength of 4 set above.
        file.SetValueUtf8(kDocValue, "1\r\n0\r\n1\r\n1");
        file.SetValueBool(kDocSelected, true);
        file.WriteRecord();
        for (int i = 0; i < 30; ++i) {
            const std::string n = std::to_string(i);
            file.SetValueUtf8(kDocParameter, group + "_Item" + n);
            file.SetValueUtf8(kDocUnit, i % 3 == 0 ? "°C" : "xIn");
            file.SetValueInt(kDocLength, 1 + i % 8);
            file.SetValueUtf8(kDocLabel, "I>" + n);
            file.SetValueUtf8(kDocDesc, i % 5 == 0 ? "Lämpötila-anturin raja " + n : "Start current of the stage " + n);
            file.SetValueUtf8(kDocAccess, "rw");
            file.SetValueInt(kDocReadAccess, 0x7FF);
            file.SetValueInt(kDocWriteAccess, 0x17D);
            if (i % 4 == 1) {
                file.SetValueUtf8(kDocRange, "Definite time|Normal inverse|Very inverse|Extremely inverse");
                file.SetValueUtf8(kDocValueType, "CHOICE");
            } else {
                file.SetValueUtf8(kDocRange, "0.05...40.00");
                file.SetValueUtf8(kDocValueType, "FLOAT");
            }
            std::string values;
            // Writes as many elements as kDocLength says, with element 3 left empty. For i = 4
            // that is 0.4, 1.4, 2.4, an empty line and 4.4; for i = 3 the empty element is the
            // last, so the value ends in CR LF; for i = 2 there are three elements and none is
            // empty.
            for (int e = 0; e < 1 + i % 8; ++e)
                values += (e ? "\r\n" : "") + (e == 3 ? std::string() : std::to_string(e) + "." + n);
            file.SetValueUtf8(kDocValue, values);
            file.SetValueUtf8(kDocValuePrev, values);
            file.SetValueInt(kDocTypeFlags, i % 2 ? 0x1000 : 0);
            file.WriteRecord();
        }
    }
    file.SetValueUtf8(kDocEnd, " ");
    file.WriteRecord();
    return bytes;
}

// The fields that the model takes out of each kind of record.
const std::vector<int>& FieldsOf(int type)
{
    // The lists are static because they are returned by reference. A field that GenerateDocument
    // sets but its list lacks would be lost on loading, and the saved copy would differ. Their
    // order is not the order of the SetValue calls there (kDocValueType precedes kDocValue there
    // and is last in the item list), so a matching copy relies on the writer not following call
    // order.
    static const std::vector<int> device = {kDocDeviceType, kDocSerNo, kDocPwdName, kDocMainLocation,
                                            kDocSubLocation, kDocCustomName, kDocUseMainLoc, kDocUseSubLoc,
                                            kDocUseCustomName, kDocAccess, kDocGroupCount, kDocConfPwd,
                                            kDocOperPwd, kDocShowOnlySelGrp, kDocShowOnlyUsedSg};
    static const std::vector<int> group = {kDocViewType, kDocUnit, kDocLength, kDocLabel, kDocDesc, kDocAccess,
                                           kDocRange, kDocValue, kDocValuePrev, kDocSelected, kDocFolder};
    static const std::vector<int> item = {kDocUnit, kDocLength, kDocLabel, kDocDesc, kDocAccess,
                                          kDocReadAccess, kDocWriteAccess, kDocRange, kDocValue,
                                          kDocValuePrev, kDocTypeFlags, kDocDependValue, kDocValueType};
    // Serves records such as kDocHeader, of which only the type's own value is kept.
    static const std::vector<int> none;
    switch (type) {
    case kDocDevice:
        return device;
    case kDocGroup:
        return group;
    case kDocParameter:
        return item;
    default:
        return none;
    }
}

// The bytes come by value because QBuffer wants a pointer to a non-const array; QByteArray shares
// its data, so this copies no text. The end record stops the loop and is not stored, which is why
// SaveDocument writes one itself.
std::vector<Record> LoadDocument(QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    CSettingsTextFile file(buffer);
    std::vector<Record> records;
    while (file.ReadRecord() != kDocEnd) {
        const int type = file.GetRecordType();
        Record record{type, {}};
        // Enough for the longest case without a reallocation: a device record has its type value
        // and 15 fields.
        record.values.reserve(16);
        // Stored even when empty, since SaveDocument needs it to write the record's type.
        record.values.emplace_back(type, file.GetValueUtf8(type));
        for (int k : FieldsOf(type)) {
            std::string value = file.GetValueUtf8(k);
            // An empty field is dropped, so an absent field and an empty one look the same from
            // here on.
            if (!value.empty())
                record.values.emplace_back(k, std::move(value));
        }
        records.push_back(std::move(record));
    }
    return records;
}

QByteArray SaveDocument(const std::vector<Record>& records)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    CSettingsTextFile file(buffer);
    for (const Record& record : records) {
        // An empty type value goes out as one blank, the way GenerateDocument writes the header.
        // Other values cannot be empty here, as LoadDocument left those out.
        for (const auto& [index, value] : record.values)
            file.SetValueUtf8(index, index == record.type && value.empty() ? " " : value);
        file.WriteRecord();
    }
    file.SetValueUtf8(kDocEnd, " ");
    file.WriteRecord();
    return bytes;
}

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// Sorts its own copy. The list must not be empty; with 7 runs the result is values[3], the true
// middle, while an even count would give the upper of the two middle values.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Load and save are medians taken separately, so Total is the sum of two medians and may match no
// single run.
struct Timing {
    double load = 0;
    double save = 0;
    double Total() const { return load + save; }
};

// Times load and save, in turn with the other side, so that drift of the machine hits both.
template <typename Load, typename Save>
std::pair<double, double> TimeOnce(Load load, Save save, bool& same, const QByteArray& bytes)
{
    const Clock::time_point start = Clock::now();
    auto loaded = load();
    const Clock::time_point loadedAt = Clock::now();
    const QByteArray saved = save(loaded);
    const Clock::time_point end = Clock::now();
    // Compared after the last clock reading, so the check costs no measured time. Once false, the
    // flag stays false for the later runs.
    same = same && saved == bytes;
    return {Milliseconds(loadedAt - start), Milliseconds(end - loadedAt)};
}

int RunBoth()
{
    const QByteArray bytes = GenerateDocument();
    std::vector<double> linesLoad, linesSave, docLoad, docSave;
    bool linesSame = true;
    bool docSame = true;
    std::size_t lineCount = 0;
    std::size_t recordCount = 0;
    for (int run = 0; run < kRuns; ++run) {
        auto [ll, ls] = TimeOnce([&] { auto l = SplitLines(bytes); lineCount = l.size(); return l; },
                                 JoinLines, linesSame, bytes);
        auto [dl, ds] = TimeOnce([&] { auto r = LoadDocument(bytes); recordCount = r.size(); return r; },
                                 SaveDocument, docSame, bytes);
        linesLoad.push_back(ll);
        linesSave.push_back(ls);
        docLoad.push_back(dl);
        docSave.push_back(ds);
    }
    const Timing lines{Median(linesLoad), Median(linesSave)};
    const Timing doc{Median(docLoad), Median(docSave)};
    std::printf("document: %.2f MiB, %zu lines, %zu records; medians of %d runs\n",
                double(bytes.size()) / (1024 * 1024), lineCount, recordCount, kRuns);
    std::printf("plain line loop:    load %7.1f ms  save %7.1f ms  both %7.1f ms\n", lines.load, lines.save,
                lines.Total());
    std::printf("settings text file: load %7.1f ms  save %7.1f ms  both %7.1f ms\n", doc.load, doc.save,
                doc.Total());
    // Line loop time divided by document time, so higher is better: 40 ms against 80 ms gives
    // 0.50, which just meets the goal. The figure is only printed; the return value depends on the
    // copies alone.
    std::printf("speed against the line loop: load %.2f  save %.2f  both %.2f  (goal: at least 0.50)\n",
                lines.load / doc.load, lines.save / doc.save, lines.Total() / doc.Total());
    if (!linesSame || !docSame) {
        std::printf("a saved copy differs from the document\n");
        return 1;
    }
    return 0;
}

// A file that cannot be opened and an empty one both give an empty array, and RunOne reports
// either as unreadable.
QByteArray ReadFile(const char* path)
{
    QFile file(QString::fromLocal8Bit(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int RunOne(const char* mode, const char* path, const char* outPath)
{
    const QByteArray bytes = ReadFile(path);
    if (bytes.isEmpty()) {
        std::fprintf(stderr, "cannot read %s\n", path);
        return 2;
    }
    QByteArray saved;
    // Any mode other than lines runs as a document; main lets only the two names through.
    if (std::strcmp(mode, "lines") == 0)
        saved = JoinLines(SplitLines(bytes));
    else
        saved = SaveDocument(LoadDocument(bytes));
    QFile out(QString::fromLocal8Bit(outPath));
    if (!out.open(QIODevice::WriteOnly) || out.write(saved) != saved.size())
        return 2;
    // The output is written before this comparison, so a differing copy stays on disk to be
    // inspected. In lines mode a file with a bare LF, or without a line end at its end, gives 1,
    // because JoinLines ends each line with CR LF.
    return saved == bytes ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 1)
        return RunBoth();
    if (argc == 3 && std::strcmp(argv[1], "--write") == 0) {
        QFile file(QString::fromLocal8Bit(argv[2]));
        const QByteArray bytes = GenerateDocument();
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() ? 0 : 2;
    }
    if (argc == 4 && (std::strcmp(argv[1], "lines") == 0 || std::strcmp(argv[1], "document") == 0))
        return RunOne(argv[1], argv[2], argv[3]);
    std::fprintf(stderr, "usage: %s [--write FILE | lines FILE OUT | document FILE OUT]\n", argv[0]);
    return 2;
}
