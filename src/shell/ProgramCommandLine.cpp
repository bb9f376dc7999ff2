/*
 * Keeps the installed command line behind an atomic pointer and falls back to an object that
 * reports every option as absent.
 */
#include "shell/ProgramCommandLine.h"

#include <atomic>

namespace {

class CEmptyCommandLine : public IProgramCommandLine {
public:
    bool HasOption(std::string_view) const override { return false; }
    bool IsProductionMode() const override { return false; }
    int GetReadBlockSizeOption() const override { return 0; }
    int GetWriteBlockSizeOption() const override { return 0; }
    // Absent is -1 here, which keeps a given 0 distinct from no number; the block sizes above use
    // 0 for absent.
    int32_t GetVidOption() const override { return -1; }
    std::string GetSerialNumberOption() const override { return {}; }
    std::string GetOrderCodeOption() const override { return {}; }
};

const CEmptyCommandLine g_empty;
std::atomic<const IProgramCommandLine*> g_current{nullptr};

} // namespace

const IProgramCommandLine& IProgramCommandLine::Current()
{
    const IProgramCommandLine* current = g_current.load();
    return current != nullptr ? *current : g_empty;
}

void IProgramCommandLine::SetCurrent(const IProgramCommandLine* commandLine)
{
    g_current.store(commandLine);
}
