#pragma once

// bench_model write [RATE] [--rates R,R,...] [--line tcp|pty] [--delay MS] [--fixture FILE]
// Returns the exit code.
int RunWriteChangedBench(int argc, char** argv);
