// bench_model: reading a whole device model, or writing changed settings to it, against how long
// the bytes need on a paced line. The first word picks the benchmark: "write" the write of changed
// settings, anything else (or "read") the model read.

#include "ModelReadBench.h"
#include "WriteChangedBench.h"

#include "comm/AccessState.h"
#include "model/GroupTypeRegistry.h"
#include "platform/Locale.h"

#include <QGuiApplication>

#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    platform::UseCNumericLocale();
    RegisterModelGroupTypes();
    CAccessState::Current().SetLevel(kAccessOperator);
    if (argc > 1 && std::string(argv[1]) == "write")
        return RunWriteChangedBench(argc, argv);
    return RunModelReadBench(argc, argv);
}
