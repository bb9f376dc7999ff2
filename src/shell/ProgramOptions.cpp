/*
 * Hands out the installed options or the built-in defaults, which are const here, so changed
 * values need an installed object of their own.
 */
#include "shell/ProgramOptions.h"

#include <atomic>

namespace shell {
namespace {

const CProgramOptionDefaults kDefaults;
std::atomic<const IProgramOptions*> g_options{nullptr};

} // namespace

const IProgramOptions& ProgramOptions()
{
    const IProgramOptions* options = g_options.load();
    return options != nullptr ? *options : kDefaults;
}

void SetProgramOptions(const IProgramOptions* options)
{
    g_options.store(options);
}

} // namespace shell
