#pragma once
// The record playback benchmark of bench_records ("player-send"): arguments from `first` on.

int RunPlayerSendBench(int argc, char** argv, int first);
