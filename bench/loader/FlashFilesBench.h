#pragma once
// `bench_loader flash-files`: a 256 KB file sent into the Q47 relay's flash and fetched back.

int RunFlashFilesBench();
