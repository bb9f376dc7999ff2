#pragma once

// bench_model [--rates R,R,...] [--line tcp|pty] [--delay MS] [--fixture FILE]
// bench_model read RATE [...]: one read, one line. Returns the exit code.
int RunModelReadBench(int argc, char** argv);
