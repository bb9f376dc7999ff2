#pragma once
// A property a fuzz target checks besides the sanitizers: a false one stops the run with a crash
// the fuzzer keeps.

#include <cstdlib>

inline void Check(bool condition)
{
    if (!condition)
        std::abort();
}
