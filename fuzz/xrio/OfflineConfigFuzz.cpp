// Fuzzes what offline configuration reads from its data files: the device options file (XML, read
// from a file as the Create dialog does) and a configuration template with its "#if" and "#end"
// lines, applied under assignments taken from the options' conditions. The input is the options
// file, then the template, separated by a NUL byte.

#include "../FuzzSupport.h"

#include "xrio/ConfigAssignments.h"
#include "xrio/ConfigOptionsFile.h"
#include "xrio/ConfigTemplate.h"

#include <QTemporaryFile>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string_view options = NextPart(input);
    QTemporaryFile file;
    if (!file.open() || file.write(options.data(), static_cast<qint64>(options.size())) != static_cast<qint64>(options.size()))
        std::abort();
    file.flush();

    CConfigAssignments assignments;
    std::string firstParameter;
    if (const auto devices = ReadConfigOptionsFile(file.fileName().toStdString())) {
        for (const ConfigDeviceDef& device : *devices) {
            for (const OrderCodeField& field : device.fields) {
                for (const OrderCodeOption& option : field.options) {
                    if (!option.condition.empty())
                        assignments.SetAssignment(option.condition);
                }
            }
            if (firstParameter.empty())
                firstParameter = device.ports[0].parameter;
        }
    }

    TemplateLines lines;
    while (!input.empty()) {
        const size_t end = std::min(input.find('\n'), input.size());
        lines.emplace_back(input.substr(0, end));
        input.remove_prefix(std::min(end + 1, input.size()));
    }
    const TemplateLines kept = ApplyTemplate(lines, assignments);
    Check(kept.size() <= lines.size());
    CConfigConditionStack stack(assignments);
    const int group = FindTemplateGroup("Communication", lines, stack);
    Check(group >= -1 && group < static_cast<int>(lines.size()));
    const std::string name = firstParameter.empty() ? "Port1Protocol" : firstParameter;
    GetTemplateEnum(name, "Communication", lines, assignments);
    GetTemplateValue(name, {}, lines, assignments);
    const size_t count = lines.size();
    SetTemplateValue(name, "1", lines);
    Check(lines.size() == count);
    return 0;
}
